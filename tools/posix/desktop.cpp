// Host builds only: stand-ins for the drive types, critical sections, thread-local slots and
// the registry (an empty one) that the engine's readers of outside files link against when
// the fuzz targets build them. Nothing here is reached on their paths but the drive type of
// a disk prompt and the slot of the table's reading depth.

#include "windows.h"

#include <pthread.h>
#include <stdlib.h>

void InitializeCriticalSection(CRITICAL_SECTION* section)
{
    pthread_mutex_t* lock = (pthread_mutex_t*)malloc(sizeof(pthread_mutex_t));
    if (lock == nullptr)
        abort();
    pthread_mutex_init(lock, nullptr);
    section->Lock = lock;
}

void DeleteCriticalSection(CRITICAL_SECTION* section)
{
    pthread_mutex_destroy((pthread_mutex_t*)section->Lock);
    free(section->Lock);
    section->Lock = nullptr;
}

void EnterCriticalSection(CRITICAL_SECTION* section)
{
    pthread_mutex_lock((pthread_mutex_t*)section->Lock);
}

void LeaveCriticalSection(CRITICAL_SECTION* section)
{
    pthread_mutex_unlock((pthread_mutex_t*)section->Lock);
}

static const DWORD kTlsSlots = 16;
static thread_local LPVOID t_tlsValues[kTlsSlots];
static DWORD g_tlsAllocated;

DWORD TlsAlloc()
{
    DWORD index = __atomic_fetch_add(&g_tlsAllocated, 1, __ATOMIC_RELAXED);
    return index < kTlsSlots ? index : TLS_OUT_OF_INDEXES;
}

LPVOID TlsGetValue(DWORD index)
{
    return index < kTlsSlots ? t_tlsValues[index] : nullptr;
}

BOOL TlsSetValue(DWORD index, LPVOID value)
{
    if (index >= kTlsSlots)
        return FALSE;
    t_tlsValues[index] = value;
    return TRUE;
}

UINT GetDriveTypeA(LPCSTR rootPath)
{
    if (rootPath == nullptr || rootPath[0] == 0 || rootPath[1] != ':' || rootPath[2] != '\\'
        || rootPath[3] != 0)
        return DRIVE_NO_ROOT_DIR;
    char letter = (char)(rootPath[0] | 0x20);
    if (letter < 'a' || letter > 'z')
        return DRIVE_NO_ROOT_DIR;
    return letter == 'a' || letter == 'b' ? DRIVE_REMOVABLE : DRIVE_FIXED;
}

LONG RegOpenKeyExA(HKEY, LPCSTR, DWORD, REGSAM, PHKEY result)
{
    *result = nullptr;
    return ERROR_FILE_NOT_FOUND;
}

LONG RegCreateKeyExA(HKEY, LPCSTR, DWORD, LPSTR, DWORD, REGSAM, LPSECURITY_ATTRIBUTES,
                     PHKEY result, LPDWORD)
{
    *result = nullptr;
    return ERROR_ACCESS_DENIED;
}

LONG RegCloseKey(HKEY)
{
    return ERROR_SUCCESS;
}

LONG RegEnumKeyA(HKEY, DWORD, LPSTR, DWORD)
{
    return ERROR_NO_MORE_ITEMS;
}

LONG RegEnumValueA(HKEY, DWORD, LPSTR, LPDWORD, LPDWORD, LPDWORD, LPBYTE, LPDWORD)
{
    return ERROR_NO_MORE_ITEMS;
}

// No key opens here, so none holds anything.
LONG RegQueryInfoKeyA(HKEY, LPSTR, LPDWORD, LPDWORD, LPDWORD subKeys, LPDWORD, LPDWORD,
                      LPDWORD values, LPDWORD, LPDWORD, LPDWORD, FILETIME*)
{
    if (subKeys != nullptr)
        *subKeys = 0;
    if (values != nullptr)
        *values = 0;
    return ERROR_SUCCESS;
}

LONG RegQueryValueExA(HKEY, LPCSTR, LPDWORD, LPDWORD, LPBYTE, LPDWORD)
{
    return ERROR_FILE_NOT_FOUND;
}

LONG RegSetValueExA(HKEY, LPCSTR, DWORD, DWORD, LPCBYTE, DWORD)
{
    return ERROR_ACCESS_DENIED;
}

LONG RegDeleteKeyA(HKEY, LPCSTR)
{
    return ERROR_FILE_NOT_FOUND;
}

LONG RegDeleteValueA(HKEY, LPCSTR)
{
    return ERROR_FILE_NOT_FOUND;
}
