/* sine_tables.c: writes sines.h, the sine and cosine tables LUMO3D rotates by, for a program to
   include. Run it on the machine you build on (it needs floating point, which a 16-bit program
   built with gcc -m16 has not):

       cc -std=c99 -o sine_tables sine_tables.c -lm && ./sine_tables > sines.h

   Entry a of each table (a = 0 to 359 whole degrees) is 1024 sin a or 1024 cos a rounded to the
   nearest integer, halves away from zero: 1.0 is 1024, the service's unit. */
#include <math.h>
#include <stdio.h>

static void print_table(const char* name, double (*function)(double)) {
    const double pi = 3.14159265358979323846;
    int a;
    printf("static const lumo3d_s16 %s[360] = {", name);
    for (a = 0; a < 360; ++a) {
        printf("%s%ld", a % 12 == 0 ? "\n    " : " ", lround(1024.0 * function(a * pi / 180.0)));
        if (a < 359) {
            putchar(',');
        }
    }
    printf("\n};\n");
}

int main(void) {
    printf("/* sines.h, written by sine_tables.c: 1024 sin a and 1024 cos a, a = 0 to 359 degrees,\n"
           "   rounded to the nearest integer. Include it after lumo3d.h. */\n");
    print_table("sine_table", sin);
    print_table("cosine_table", cos);
    return 0;
}
