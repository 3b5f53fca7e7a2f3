// SPDX-License-Identifier: MIT
/* The header from C: it compiles as C11 and BitmapResize links. */
#include <stdio.h>
#include <string.h>

#include "ZelvoResizer.h"

/* ASCII to the library's path units. */
static void Widen(const char *text, ZelvoPathChar *out, size_t size) {
  size_t i = 0;
  for (; text[i] != '\0' && i + 1 < size; ++i) {
    out[i] = (ZelvoPathChar)(unsigned char)text[i];
  }
  out[i] = 0;
}

int main(int argc, char **argv) {
  ZelvoPathChar source[4096];
  ZelvoPathChar destination[4096];
  long size = 0;
  FILE *written = NULL;
  if (argc != 3) {
    fprintf(stderr, "usage: c_consumer SAMPLE DESTINATION\n");
    return 2;
  }
  Widen(argv[1], source, sizeof source / sizeof source[0]);
  Widen(argv[2], destination, sizeof destination / sizeof destination[0]);
  if (BitmapResize(NULL, destination, 50) != ZELVO_STATUS_SOURCE_NOT_OPENED) {
    fprintf(stderr, "a null source was not refused with 1\n");
    return 1;
  }
  if (BitmapResize(source, destination, 50) != ZELVO_STATUS_DONE) {
    fprintf(stderr, "resizing %s failed\n", argv[1]);
    return 1;
  }
  written = fopen(argv[2], "rb");
  if (written == NULL || fseek(written, 0, SEEK_END) != 0) {
    fprintf(stderr, "%s was not written\n", argv[2]);
    return 1;
  }
  size = ftell(written);
  fclose(written);
  /* The 96 x 64 sample at 50%: 48 x 32 pixels, rows of 144 bytes. */
  if (size != 54 + 144 * 32) {
    fprintf(stderr, "%s has %ld bytes\n", argv[2], size);
    return 1;
  }
  return 0;
}
