/* What gcc may call on its own in freestanding code: copying and filling memory. */
#include <stddef.h>

void* memcpy(void* to, const void* from, size_t count);
void* memmove(void* to, const void* from, size_t count);
void* memset(void* to, int value, size_t count);
int memcmp(const void* a, const void* b, size_t count);

void* memcpy(void* to, const void* from, size_t count) {
    return memmove(to, from, count);
}

void* memmove(void* to, const void* from, size_t count) {
    unsigned char* t = (unsigned char*)to;
    const unsigned char* f = (const unsigned char*)from;
    if (t < f) {
        while (count-- != 0) {
            *t++ = *f++;
        }
    } else {
        while (count-- != 0) {
            t[count] = f[count];
        }
    }
    return to;
}

void* memset(void* to, int value, size_t count) {
    unsigned char* t = (unsigned char*)to;
    while (count-- != 0) {
        *t++ = (unsigned char)value;
    }
    return to;
}

int memcmp(const void* a, const void* b, size_t count) {
    const unsigned char *x = (const unsigned char*)a, *y = (const unsigned char*)b;
    for (; count != 0; --count, ++x, ++y) {
        if (*x != *y) {
            return *x < *y ? -1 : 1;
        }
    }
    return 0;
}
