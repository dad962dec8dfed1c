#pragma once
// A level's actors, nodes and records are read by every update: past a few thousand actors
// they span more memory than the processor's address translation caches cover with 4 KB
// pages, and the update then pays a page-table walk on most reads. The host (and every bench
// that times it) asks the C library to back its heap with transparent huge pages instead.

namespace host {

// Starts this program again with the C library's huge-page setting for its heap
// (GLIBC_TUNABLES glibc.malloc.hugetlb=1) unless that setting is already given, either way,
// or the program runs under valgrind or a sanitizer, whose allocators ignore it. Call it
// first thing in main with main's argv; it returns only when nothing was started (the
// setting given, or the start failed), and the program goes on as it is.
void UseHugePages(char** argv);

}  // namespace host
