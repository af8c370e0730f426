/* A Windows program that does nothing: what the packaging tests build with MinGW-w64 to carry the real
   programs' resources, to sign, and to pack, without the Windows sysroot. */
int main(void) { return 0; }
