#pragma once
// The file functions under minizip: Win32 files behind a 1 MB window. minizip reads headers a
// byte at a time and writes them a field at a time, then seeks back to patch each local header;
// straight Win32 calls make that one system call per field, which is what makes archives of
// many small files slow. The window takes those small reads and writes (and the patches of
// headers still inside it) in memory.

struct zlib_filefunc64_def_s;

void FillZipFileFunctions(zlib_filefunc64_def_s* pFunctions);
