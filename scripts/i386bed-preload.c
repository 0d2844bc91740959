/* Preloaded into every program of the 32-bit test bed (scripts/i386bed) through the root's
 * /etc/ld.so.preload. It mends two things that qemu-i386 in user mode does not do as Linux does,
 * and that 32-bit Wine relies on:
 *
 * - Trap numbers. qemu hands a signal handler a frame whose trap number is -1; Wine decides by
 *   that number what a fault was and takes -1 for an illegal instruction, so every page fault
 *   of a Windows program would end it. The handlers of the fault signals are wrapped and get
 *   the number Linux gives.
 * - ptrace. qemu has none (ENOSYS), and the wineserver reads and writes another process's
 *   memory (ReadProcessMemory, and through it the module list of a process) by attaching to it
 *   with ptrace, waiting for it to stop, then reading /proc/PID/mem or word by word. Where
 *   ptrace is missing, attaching and detaching succeed without stopping the process (Windows
 *   does not stop it either), the wait reports the stop at once, and the word reads and
 *   writes go through /proc/PID/mem.
 *
 * Built with -DPRELOAD_CHECK it is instead the bed's check that the shim is in place: a
 * program that exits 0 when a page fault's handler saw trap number 14 and a forked child's
 * memory could be read through ptrace. */
#define _GNU_SOURCE
#include <errno.h>
#include <signal.h>
#include <stdint.h>
#include <sys/ptrace.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <ucontext.h>

enum { TRAP_DIVIDE = 0, TRAP_DEBUG = 1, TRAP_BREAKPOINT = 3, TRAP_INVALID_OPCODE = 6,
       TRAP_SEGMENT = 11, TRAP_PROTECTION = 13, TRAP_PAGE_FAULT = 14, TRAP_FPU = 16 };

#ifndef PRELOAD_CHECK
#include <dlfcn.h>
#include <fcntl.h>
#include <stdarg.h>
#include <stdio.h>
#include <unistd.h>

/* ------------------------------------------------------------------------- trap numbers */

typedef void (*info_handler)(int, siginfo_t *, void *);
typedef int (*sigaction_function)(int, const struct sigaction *, struct sigaction *);

static info_handler program_handlers[_NSIG];
static sigaction_function next_sigaction;

static int is_fault_signal(int sig)
{
    return sig == SIGSEGV || sig == SIGBUS || sig == SIGILL || sig == SIGFPE || sig == SIGTRAP;
}

static int trap_number(int sig, const siginfo_t *info)
{
    switch (sig) {
    case SIGSEGV:
        return info->si_code == SEGV_MAPERR || info->si_code == SEGV_ACCERR ? TRAP_PAGE_FAULT
                                                                           : TRAP_PROTECTION;
    case SIGBUS: return info->si_code == BUS_ADRERR ? TRAP_PAGE_FAULT : TRAP_SEGMENT;
    case SIGILL: return TRAP_INVALID_OPCODE;
    case SIGFPE:
        return info->si_code == FPE_INTDIV || info->si_code == FPE_INTOVF ? TRAP_DIVIDE : TRAP_FPU;
    default: return info->si_code == SI_KERNEL ? TRAP_BREAKPOINT : TRAP_DEBUG;
    }
}

static void mend_frame(int sig, siginfo_t *info, void *context)
{
    greg_t *regs = ((ucontext_t *)context)->uc_mcontext.gregs;
    /* si_code > 0: raised by the processor, not sent by a process. */
    if (info != NULL && info->si_code > 0 && (int)regs[REG_TRAPNO] == -1) {
        regs[REG_TRAPNO] = trap_number(sig, info);
        /* A fault on the instruction's own address was an instruction fetch. */
        if (regs[REG_TRAPNO] == TRAP_PAGE_FAULT
            && (uintptr_t)info->si_addr == (uintptr_t)regs[REG_EIP])
            regs[REG_ERR] |= 0x10;
    }
    program_handlers[sig](sig, info, context);
}

int sigaction(int sig, const struct sigaction *action, struct sigaction *old)
{
    struct sigaction wrapped;
    info_handler previous;
    int result;

    if (next_sigaction == NULL)
        next_sigaction = (sigaction_function)dlsym(RTLD_NEXT, "sigaction");
    if (sig <= 0 || sig >= _NSIG || !is_fault_signal(sig))
        return next_sigaction(sig, action, old);
    previous = program_handlers[sig];
    if (action != NULL && (action->sa_flags & SA_SIGINFO) && action->sa_sigaction != NULL) {
        wrapped = *action;
        wrapped.sa_sigaction = mend_frame;
        program_handlers[sig] = action->sa_sigaction;
        action = &wrapped;
    }
    result = next_sigaction(sig, action, old);
    /* The caller gets back the handler it set, never the wrapper. */
    if (result == 0 && old != NULL && (old->sa_flags & SA_SIGINFO) && old->sa_sigaction == mend_frame)
        old->sa_sigaction = previous;
    return result;
}

/* ------------------------------------------------------------------------------- ptrace */

typedef long (*ptrace_function)(enum __ptrace_request, pid_t, void *, void *);
typedef pid_t (*waitpid_function)(pid_t, int *, int);

/* Threads "attached" whose stop has not been waited for yet. The wineserver attaches to one
 * thread at a time; a few places are plenty. */
enum { MaxPendingStops = 16 };
static pid_t pending_stops[MaxPendingStops];

static int take_pending_stop(pid_t tid)
{
    int i;
    for (i = 0; i < MaxPendingStops; i++)
        if (pending_stops[i] == tid && tid > 0) {
            pending_stops[i] = 0;
            return 1;
        }
    return 0;
}

static long add_pending_stop(pid_t tid)
{
    int i;
    take_pending_stop(tid);
    for (i = 0; i < MaxPendingStops; i++)
        if (pending_stops[i] == 0) {
            pending_stops[i] = tid;
            return 0;
        }
    errno = EBUSY;
    return -1;
}

/* One word of the thread's process, through /proc/TID/mem (a thread id names its process's
 * memory too). */
static long access_word(pid_t tid, void *address, long *word, int write)
{
    char path[32];
    ssize_t done;
    int fd;

    snprintf(path, sizeof(path), "/proc/%d/mem", (int)tid);
    fd = open(path, write ? O_WRONLY : O_RDONLY);
    if (fd == -1)
        return -1;
    done = write ? pwrite(fd, word, sizeof(*word), (off_t)(uintptr_t)address)
                 : pread(fd, word, sizeof(*word), (off_t)(uintptr_t)address);
    close(fd);
    if (done != (ssize_t)sizeof(*word)) {
        errno = EIO;
        return -1;
    }
    return 0;
}

long ptrace(enum __ptrace_request request, ...)
{
    static ptrace_function next_ptrace;
    va_list args;
    pid_t tid;
    void *address, *data;
    long result, word;

    va_start(args, request);
    tid = va_arg(args, pid_t);
    address = va_arg(args, void *);
    data = va_arg(args, void *);
    va_end(args);
    if (next_ptrace == NULL)
        next_ptrace = (ptrace_function)dlsym(RTLD_NEXT, "ptrace");
    result = next_ptrace(request, tid, address, data);
    if (result != -1 || errno != ENOSYS)
        return result;

    switch (request) {
    case PTRACE_ATTACH:
        return add_pending_stop(tid);
    case PTRACE_DETACH:
        take_pending_stop(tid);
        return 0;
    case PTRACE_PEEKDATA:
    case PTRACE_PEEKTEXT:
        if (access_word(tid, address, &word, 0) == -1)
            return -1;
        errno = 0; /* a word of -1 is told from a failure by errno */
        return word;
    case PTRACE_POKEDATA:
    case PTRACE_POKETEXT:
        word = (long)(uintptr_t)data;
        return access_word(tid, address, &word, 1);
    default:
        errno = ENOSYS;
        return -1;
    }
}

pid_t waitpid(pid_t pid, int *status, int options)
{
    static waitpid_function next_waitpid;

    if ((options & WUNTRACED) && take_pending_stop(pid)) {
        if (status != NULL)
            *status = (SIGSTOP << 8) | 0x7f; /* stopped by SIGSTOP */
        return pid;
    }
    if (next_waitpid == NULL)
        next_waitpid = (waitpid_function)dlsym(RTLD_NEXT, "waitpid");
    return next_waitpid(pid, status, options);
}

#else /* PRELOAD_CHECK */
#include <stdio.h>
#include <sys/mman.h>
#include <unistd.h>

static char *page;
static volatile int seen = -1;
static long marker = 0x12345678;

static void on_fault(int sig, siginfo_t *info, void *context)
{
    (void)sig;
    (void)info;
    seen = (int)((ucontext_t *)context)->uc_mcontext.gregs[REG_TRAPNO];
    mprotect(page, 4096, PROT_READ | PROT_WRITE);
}

static int trap_number_seen(void)
{
    struct sigaction action = {0};
    action.sa_sigaction = on_fault;
    action.sa_flags = SA_SIGINFO;
    sigaction(SIGSEGV, &action, NULL);
    page = mmap(NULL, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (page == MAP_FAILED)
        return -2;
    page[0] = 1;
    return seen;
}

/* The child's copy of marker, changed after the fork, read through ptrace. */
static long word_of_child(void)
{
    int pipes[2], status = 0;
    long word = -1;
    char ready;
    pid_t child;

    if (pipe(pipes) == -1)
        return -1;
    child = fork();
    if (child == 0) {
        marker = 0x5a5a5a5a;
        if (write(pipes[1], "r", 1) == 1)
            pause();
        _exit(0);
    }
    if (child > 0 && read(pipes[0], &ready, 1) == 1
        && ptrace(PTRACE_ATTACH, child, NULL, NULL) == 0 && waitpid(child, &status, WUNTRACED) == child
        && WIFSTOPPED(status) && WSTOPSIG(status) == SIGSTOP) {
        errno = 0;
        word = ptrace(PTRACE_PEEKDATA, child, &marker, NULL);
        ptrace(PTRACE_DETACH, child, NULL, NULL);
    }
    if (child > 0) {
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
    }
    return word;
}

int main(void)
{
    int trap = trap_number_seen();
    long word = word_of_child();
    if (trap != TRAP_PAGE_FAULT)
        fprintf(stderr, "a page fault's trap number came as %d, not %d\n", trap, TRAP_PAGE_FAULT);
    if (word != 0x5a5a5a5a)
        fprintf(stderr, "ptrace read the child's word as %#lx, not 0x5a5a5a5a\n", word);
    return trap == TRAP_PAGE_FAULT && word == 0x5a5a5a5a ? 0 : 1;
}
#endif
