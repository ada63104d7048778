/* Development tool: prints zint's debug trace (codewords) and the module rows
 * of one symbol, for deriving the standard's pattern and placement tables.
 * Usage: zint_dump symbology option_1 option_2 hexdata [primary]
 * Build: cc zint_dump.c -o zint_dump -lzint */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <zint.h>

int main(int argc, char** argv)
{
    if (argc < 5) return 2;
    struct zint_symbol* s = ZBarcode_Create();
    s->symbology = atoi(argv[1]);
    s->option_1 = atoi(argv[2]);
    s->option_2 = atoi(argv[3]);
    s->debug = ZINT_DEBUG_PRINT;
    size_t n = strlen(argv[4]) / 2;
    unsigned char* data = malloc(n + 1);
    for (size_t i = 0; i < n; i++) {
        unsigned v;
        sscanf(argv[4] + 2 * i, "%2x", &v);
        data[i] = (unsigned char)v;
    }
    if (argc > 5) strncpy(s->primary, argv[5], sizeof s->primary - 1);
    int r = ZBarcode_Encode(s, data, (int)n);
    printf("\nRESULT %d %d %d\n", r, s->rows, s->width);
    for (int y = 0; y < s->rows; y++) {
        printf("ROW ");
        for (int x = 0; x < s->width; x++) putchar(((s->encoded_data[y][x / 8] >> (x % 8)) & 1) ? '1' : '0');
        putchar('\n');
    }
    ZBarcode_Delete(s);
    free(data);
    return 0;
}
