/*
 * A program of another team on the installed libwegrix, built with
 *   cc wegrix_probe.c $(pkg-config --cflags --libs wegrix)
 * It asks the box on PORT to detect its hardware, and shows that a port that
 * is not there fails with the library's reason in words.
 *
 *   wegrix_probe PORT MISSING_PORT
 */
#include <wegrix.h>

#include <stdio.h>
#include <string.h>

int main(int argc, char** argv) {
    if (argc != 3) {
        fprintf(stderr, "usage: wegrix_probe PORT MISSING_PORT\n");
        return 2;
    }
    if (__Open(argv[2], 9600) || __WegrixLastResult() != WG_RESULT_PORT_OPEN_FAILED ||
        strstr(__WegrixLastReason(), "no such device") == NULL) {
        fprintf(stderr, "opening %s: result %d, reason \"%s\"\n", argv[2],
                (int)__WegrixLastResult(), __WegrixLastReason());
        return 1;
    }
    printf("%s: %s\n", argv[2], __WegrixLastReason());
    if (!__Open(argv[1], 9600)) {
        fprintf(stderr, "cannot open %s: %s\n", argv[1], __WegrixLastReason());
        return 1;
    }
    const int32_t hardware = __IdentifyHard();
    __Close();
    if (hardware != 0) {
        fprintf(stderr, "__IdentifyHard answered %d\n", (int)hardware);
        return 1;
    }
    printf("%s: the box detected its hardware\n", argv[1]);
    return 0;
}
