/* A Windows host program: loads regbridge.dll by name, looks both entry
 * points up by name (and by ordinal), and checks the stub's answers. Prints
 * "N passed, N failed" and exits non-zero on any failure. */
#include <stdint.h>
#include <stdio.h>
#include <windows.h>

typedef int32_t(__stdcall* get_reg_fn)(uint64_t, int32_t*);
typedef int32_t(__stdcall* set_reg_fn)(uint64_t, int32_t);

static int passed, failed;

static void check(int ok, const char* what) {
    if (ok) {
        passed++;
    } else {
        failed++;
        printf("FAILED: %s\n", what);
    }
}

int main(void) {
    HMODULE dll = LoadLibraryA("regbridge.dll");
    if (!dll) {
        printf("FAILED: LoadLibrary(regbridge.dll): error %lu\n", GetLastError());
        return 1;
    }
    get_reg_fn get_reg = (get_reg_fn)(void (*)(void))GetProcAddress(dll, "GetReg");
    set_reg_fn set_reg = (set_reg_fn)(void (*)(void))GetProcAddress(dll, "SetReg");
    check(get_reg != NULL, "GetReg found by name");
    check(set_reg != NULL, "SetReg found by name");
    if (!get_reg || !set_reg)
        return 1;
    check((void*)GetProcAddress(dll, MAKEINTRESOURCEA(1)) == (void*)get_reg, "ordinal 1 is GetReg");
    check((void*)GetProcAddress(dll, MAKEINTRESOURCEA(2)) == (void*)set_reg, "ordinal 2 is SetReg");

    const uint64_t selectors[] = {0, 1, 0xdeadbeefULL, 0xffffffffffffffffULL};
    for (int i = 0; i < 4; i++) {
        int32_t value = -7;
        check(get_reg(selectors[i], &value) == 0, "GetReg returns 0");
        check(value == 0, "GetReg overwrites the receiving value with 0");
    }
    check(set_reg(42, 0x12345678) == 0, "SetReg returns 0");
    int32_t value = 0x55;
    check(get_reg(42, &value) == 0 && value == 0, "GetReg after SetReg still reads 0");

    FreeLibrary(dll);
    printf("%d passed, %d failed\n", passed, failed);
    return failed ? 1 : 0;
}
