// SPDX-License-Identifier: MIT
/* resize: scale one 24-bit uncompressed BMP file with BitmapResize.

     resize SOURCE DESTINATION PERCENT

   A small program against the installed library (Linux and other POSIX
   systems, where paths are char16_t):

     cc -std=c11 resize.c $(pkg-config --cflags --libs zelvoresizer) -o resize

   Exits 0 when the destination was written, 1 when the resize failed (the
   status and, for 1, 2 and 4, the system's reason on standard error) and 2
   for bad arguments. Any file name works, UTF-8 or not. */
#include <errno.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <ZelvoResizer.h>

/* How many bytes the UTF-8 sequence starting with lead has; 0 when no
   sequence starts with it. */
static int SequenceLength(unsigned char lead) {
  if (lead < 0x80) {
    return 1;
  }
  if (lead >= 0xC2 && lead <= 0xDF) {
    return 2;
  }
  if (lead >= 0xE0 && lead <= 0xEF) {
    return 3;
  }
  if (lead >= 0xF0 && lead <= 0xF4) {
    return 4;
  }
  return 0;
}

/* Decodes the sequence at text into *code_point and returns its length, or
   0 when it is not UTF-8: cut short, overlong, a surrogate or past
   U+10FFFF. */
static int DecodeOne(const unsigned char *text, uint32_t *code_point) {
  static const uint32_t lowest[5] = {0, 0, 0x80, 0x800, 0x10000};
  const int length = SequenceLength(text[0]);
  uint32_t value = 0;
  int i = 0;
  if (length == 0) {
    return 0;
  }
  value = length == 1 ? text[0] : (uint32_t)(text[0] & (0x7F >> length));
  for (i = 1; i < length; ++i) {
    if ((text[i] & 0xC0) != 0x80) { /* the terminating NUL stops here too */
      return 0;
    }
    value = (value << 6) | (uint32_t)(text[i] & 0x3F);
  }
  if (value < lowest[length] || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
    return 0;
  }
  *code_point = value;
  return length;
}

/* The library takes NUL-terminated UTF-16 paths; a POSIX file name is any
   bytes. UTF-8 sequences become their UTF-16 units, and any other byte
   (0x80..0xFF, a Latin-1 name) the lone low surrogate U+DC80..U+DCFF, which
   the library writes back as that byte. NULL when out of memory. */
static ZelvoPathChar *PathFromName(const char *text) {
  /* At most one UTF-16 unit a byte: four bytes of UTF-8 give two. */
  ZelvoPathChar *units = calloc(strlen(text) + 1, sizeof *units);
  size_t in = 0;
  size_t out = 0;
  if (units == NULL) {
    return NULL;
  }
  while (text[in] != '\0') {
    uint32_t code_point = 0;
    const int length = DecodeOne((const unsigned char *)text + in, &code_point);
    if (length == 0) { /* ASCII always decodes: this byte is 0x80 or above */
      units[out++] = (ZelvoPathChar)(0xDC00 + (unsigned char)text[in]);
      in += 1;
    } else if (code_point >= 0x10000) {
      code_point -= 0x10000;
      units[out++] = (ZelvoPathChar)(0xD800 + (code_point >> 10));
      units[out++] = (ZelvoPathChar)(0xDC00 + (code_point & 0x3FF));
      in += (size_t)length;
    } else {
      units[out++] = (ZelvoPathChar)code_point;
      in += (size_t)length;
    }
  }
  return units; /* calloc left the terminating NUL */
}

/* A whole number in the int32 range, optionally followed by '%'. */
static int ParsePercent(const char *text, int32_t *percent) {
  char *end = NULL;
  long long value = 0;
  errno = 0;
  value = strtoll(text, &end, 10);
  if (end == text || errno != 0 || value < INT32_MIN || value > INT32_MAX) {
    return 0;
  }
  if (*end == '%') {
    ++end;
  }
  if (*end != '\0') {
    return 0;
  }
  *percent = (int32_t)value;
  return 1;
}

static const char *StatusMeaning(int32_t status) {
  switch (status) {
    case ZELVO_STATUS_SOURCE_NOT_OPENED:
      return "cannot open the source";
    case ZELVO_STATUS_SOURCE_TOO_SHORT:
      return "the source is shorter than a BMP file header, or cannot be read";
    case ZELVO_STATUS_SOURCE_REFUSED:
      return "the source is not a 24-bit uncompressed BMP file that can be resized";
    case ZELVO_STATUS_DESTINATION_NOT_WRITTEN:
      return "cannot write the destination";
    default:
      return "unknown status";
  }
}

/* Statuses 1, 2 and 4 come from a failed system call, whose reason the
   library leaves in errno; a source merely too short to hold a header
   (status 2) has none. */
static int StatusHasReason(int32_t status) {
  return status == ZELVO_STATUS_SOURCE_NOT_OPENED || status == ZELVO_STATUS_SOURCE_TOO_SHORT ||
         status == ZELVO_STATUS_DESTINATION_NOT_WRITTEN;
}

static int Resize(const ZelvoPathChar *source, const ZelvoPathChar *destination, int32_t percent) {
  int32_t status = 0;
  int reason = 0;
  errno = 0;
  status = BitmapResize(source, destination, percent);
  reason = errno;
  if (status == ZELVO_STATUS_DONE) {
    return 0;
  }
  if (StatusHasReason(status) && reason != 0) {
    fprintf(stderr, "resize: %s (status %d): %s\n", StatusMeaning(status), (int)status,
            strerror(reason));
  } else {
    fprintf(stderr, "resize: %s (status %d)\n", StatusMeaning(status), (int)status);
  }
  return 1;
}

int main(int argc, char **argv) {
  ZelvoPathChar *source = NULL;
  ZelvoPathChar *destination = NULL;
  int32_t percent = 0;
  int exit_status = 1;
  if (argc != 4) {
    fprintf(stderr, "usage: resize SOURCE DESTINATION PERCENT\n");
    return 2;
  }
  if (!ParsePercent(argv[3], &percent)) {
    fprintf(stderr, "resize: PERCENT must be a whole number in the int32 range, not '%s'\n",
            argv[3]);
    return 2;
  }
  source = PathFromName(argv[1]);
  destination = PathFromName(argv[2]);
  if (source != NULL && destination != NULL) {
    exit_status = Resize(source, destination, percent);
  } else {
    fprintf(stderr, "resize: out of memory\n");
  }
  free(source);
  free(destination);
  return exit_status;
}
