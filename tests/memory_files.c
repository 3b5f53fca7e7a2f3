// SPDX-License-Identifier: MIT
/* Resizing from memory to memory, as the README shows it: the sample's
   bytes in a memfd_create file named by /proc/self/fd/N as the source, and
   a second one, holding older and longer bytes, as the destination. The
   destination must then hold exactly what a resize of the sample file into
   a regular file gives. Arguments: SAMPLE EXPECTED (a file to write). */
#define _GNU_SOURCE
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "ZelvoResizer.h"

/* ASCII to the library's path units. */
static void Widen(const char *text, ZelvoPathChar *out, size_t size) {
  size_t i = 0;
  for (; text[i] != '\0' && i + 1 < size; ++i) {
    out[i] = (ZelvoPathChar)(unsigned char)text[i];
  }
  out[i] = 0;
}

/* "/proc/self/fd/N" as a library path. */
static void DescriptorPath(int fd, ZelvoPathChar *out, size_t size) {
  char text[64];
  snprintf(text, sizeof text, "/proc/self/fd/%d", fd);
  Widen(text, out, size);
}

/* The whole of fd, from its start, into a buffer of *size bytes (to free). */
static unsigned char *ReadWhole(int fd, size_t *size) {
  struct stat info;
  unsigned char *bytes = NULL;
  if (fstat(fd, &info) != 0 || info.st_size < 0) {
    return NULL;
  }
  *size = (size_t)info.st_size;
  bytes = malloc(*size + 1);
  if (bytes != NULL && pread(fd, bytes, *size, 0) != (ssize_t)*size) {
    free(bytes);
    bytes = NULL;
  }
  return bytes;
}

static int WriteWhole(int fd, const unsigned char *bytes, size_t size) {
  return write(fd, bytes, size) == (ssize_t)size;
}

int main(int argc, char **argv) {
  ZelvoPathChar sample[4096], expected[4096], source[64], destination[64];
  unsigned char junk[10000];
  unsigned char *sampleBytes = NULL, *expectedBytes = NULL, *resized = NULL;
  size_t sampleSize = 0, expectedSize = 0, resizedSize = 0;
  int sampleFd = -1, expectedFd = -1, sourceFd = -1, destinationFd = -1;
  int32_t status = 0;
  if (argc != 3) {
    fprintf(stderr, "usage: memory_files SAMPLE EXPECTED\n");
    return 2;
  }
  Widen(argv[1], sample, sizeof sample / sizeof sample[0]);
  Widen(argv[2], expected, sizeof expected / sizeof expected[0]);
  if (BitmapResize(sample, expected, 50) != ZELVO_STATUS_DONE) {
    fprintf(stderr, "resizing %s into %s failed\n", argv[1], argv[2]);
    return 1;
  }
  sampleFd = open(argv[1], O_RDONLY | O_CLOEXEC);
  expectedFd = open(argv[2], O_RDONLY | O_CLOEXEC);
  sampleBytes = sampleFd < 0 ? NULL : ReadWhole(sampleFd, &sampleSize);
  expectedBytes = expectedFd < 0 ? NULL : ReadWhole(expectedFd, &expectedSize);
  if (sampleBytes == NULL || expectedBytes == NULL) {
    fprintf(stderr, "cannot read %s or %s\n", argv[1], argv[2]);
    return 1;
  }

  /* Both memory files exist, and hold their bytes, before the call. */
  memset(junk, 0xA5, sizeof junk);
  sourceFd = memfd_create("source", MFD_CLOEXEC);
  destinationFd = memfd_create("destination", MFD_CLOEXEC);
  if (sourceFd < 0 || destinationFd < 0 || !WriteWhole(sourceFd, sampleBytes, sampleSize) ||
      !WriteWhole(destinationFd, junk, sizeof junk)) {
    fprintf(stderr, "memfd_create or its writes failed: %s\n", strerror(errno));
    return 1;
  }
  DescriptorPath(sourceFd, source, sizeof source / sizeof source[0]);
  DescriptorPath(destinationFd, destination, sizeof destination / sizeof destination[0]);
  errno = 0;
  status = BitmapResize(source, destination, 50);
  if (status != ZELVO_STATUS_DONE) {
    fprintf(stderr, "resizing memory into memory gave %d: %s\n", (int)status, strerror(errno));
    return 1;
  }
  resized = ReadWhole(destinationFd, &resizedSize);
  if (resized == NULL || resizedSize != expectedSize ||
      memcmp(resized, expectedBytes, expectedSize) != 0) {
    fprintf(stderr, "the destination holds %zu bytes, not the %zu of %s\n", resizedSize,
            expectedSize, argv[2]);
    return 1;
  }
  free(sampleBytes);
  free(expectedBytes);
  free(resized);
  close(sampleFd);
  close(expectedFd);
  close(sourceFd);
  close(destinationFd);
  return 0;
}
