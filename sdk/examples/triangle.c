/* TRIANGLE.COM: a first triangle with LUMO3D, for gcc -m16 (tiny model). It has the service turn
   the triangle's corners by 20 degrees with its sine tables, fills the triangle into a frame
   buffer in conventional memory, has the service put the frame on the graphics planes, waits
   for a key and returns to DOS. docs/pc98-programming.md walks through it. */
#include "lumo3d.h"
#include "sines.h" /* sine_table and cosine_table, written by sine_tables.c */

enum { frame_paragraphs = 64000u / 16u, turn_degrees = 20 };

/* DOS function 48h: a block of conventional memory, 0 if there is none that large (largest
   is then the largest block there is, in paragraphs). */
static lumo3d_u16 dos_allocate(lumo3d_u16 paragraphs, lumo3d_u16* largest) {
    lumo3d_u16 ax = 0x4800, bx = paragraphs;
    lumo3d_u8 failed;
    __asm__ __volatile__("int $0x21\n\tsetc %2" : "+a"(ax), "+b"(bx), "=m"(failed) : : "cc");
    *largest = bx;
    return failed ? 0 : ax;
}

/* DOS function 09h: text up to a '$'. */
static void print(const char* text) {
    __asm__ __volatile__("int $0x21" : : "a"((lumo3d_u16)0x0900), "d"(text) : "memory", "cc");
}

/* A number in decimal, through print(). */
static void print_number(lumo3d_u32 n) {
    char digits[12];
    int i = 11;
    digits[11] = '$';
    do {
        digits[--i] = (char)('0' + n % 10);
        n /= 10;
    } while (n != 0);
    print(digits + i);
}

/* DOS function 08h: wait for a key, without echo. */
static void wait_for_key(void) {
    __asm__ __volatile__("int $0x21" : : "a"((lumo3d_u16)0x0800) : "cc");
}

int main(void) {
    static ServiceEnvironment environment;
    static const lumo3d_u8 colour = 0x77; /* two dots of palette colour 7 */
    static const Vector3 corners[3] = {{-200, -150, 0}, {200, -150, 0}, {0, 170, 0}};
    static struct {
        ScreenPolygon polygon;
        ScreenPoint points[3];
    } triangle = {{{0, 0, 0, 0}, 3}, {{0, 0}, {0, 0}, {0, 0}}};
    lumo3d_u16 frame, largest;
    int i;

    if (lumo3d_find_resident() == 0) {
        print("LUMO3D is not resident.\r\n$");
        return 1;
    }
    frame = dos_allocate(frame_paragraphs, &largest);
    if (frame == 0) {
        print("Not enough memory for the frame buffer: it takes 64000 bytes, DOS has $");
        print_number((lumo3d_u32)largest * 16);
        print(" free in one block.\r\n$");
        return 1;
    }

    /* The service keeps far pointers to the program's memory: here the frame buffer and the
       sine tables, as nothing renders a scene. */
    environment.frame_buffer = LUMO3D_FAR(frame, 0);
    environment.sine_table = lumo3d_far_of(sine_table);
    environment.cosine_table = lumo3d_far_of(cosine_table);
    lumo3d_set_environment(lumo3d_far_of(&environment));

    /* Each corner turned about the z axis, which points into the screen. */
    for (i = 0; i < 3; ++i) {
        Vector3 turned = {0, 0, 0};
        lumo3d_rotate_vector_euler(lumo3d_far_of(&corners[i]), lumo3d_far_of(&turned), 0, 0, turn_degrees);
        triangle.points[i].x = turned.x;
        triangle.points[i].y = turned.y;
    }

    lumo3d_start_graphics();
    lumo3d_set_palette_entry(7, 15, 15, 0);
    lumo3d_clear_frame();
    lumo3d_fill_flat_polygon(lumo3d_far_of(&triangle), lumo3d_far_of(&colour));
    lumo3d_transfer_frame();

    wait_for_key();
    lumo3d_stop_graphics();
    return 0;
}
