// A program the shipped-image check must refuse, built as the shipped programs are: one of
// each kind of instruction that a 386 with a 387 lacks, among instructions that it has (which
// the check must let pass). It is only disassembled, never run.

#include <windows.h>

extern "C" __attribute__((noinline)) void NotOn386()
{
    // Refused, one line each (the count is in tests/shipped/CMakeLists.txt).
    __asm__ volatile("lock cmpxchg %ecx, (%eax)\n\t"
                     "cmpxchg8b (%eax)\n\t"
                     "xadd %eax, (%ebx)\n\t"
                     "bswap %eax\n\t"
                     "invd\n\t"
                     "wbinvd\n\t"
                     "cmovne %eax, %ebx\n\t"
                     "fcmovb %st(1), %st\n\t"
                     "fcomi %st(1), %st\n\t"
                     "fucomip %st(1), %st\n\t"
                     "rdtsc\n\t"
                     "cpuid\n\t"
                     "sysenter\n\t"
                     "nopw 0(%eax, %eax, 1)\n\t"
                     "movd %eax, %mm0\n\t"
                     "emms\n\t"
                     "movaps %xmm0, %xmm1\n\t"
                     "sfence\n\t");
    // What a 386 with a 387 has: passed.
    __asm__ volatile("xchg %eax, (%ebx)\n\t"
                     "lock orl $1, (%eax)\n\t"
                     "fcomp %st(1)\n\t"
                     "fucomp %st(1)\n\t"
                     "fsin\n\t"
                     "rep movsb\n\t"
                     "ud2\n\t");
}

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int)
{
    NotOn386();
    return 0;
}
