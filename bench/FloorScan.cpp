// The floor for reading a workbook: inflate the worksheet and shared strings parts with libdeflate
// (whole, into memory) and scan each once (count '<'). Nothing can read the cells faster than this.
// Usage: brindlo-floor-scan FILE
#include <libdeflate.h>
#include <zip.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FILE\n", argv[0]);
        return 2;
    }
    int error = 0;
    zip_t* archive = zip_open(argv[1], ZIP_RDONLY, &error);
    if (!archive) {
        std::fprintf(stderr, "cannot open %s\n", argv[1]);
        return 1;
    }
    libdeflate_decompressor* inflater = libdeflate_alloc_decompressor();
    size_t tags = 0;
    for (const char* name : {"xl/worksheets/sheet1.xml", "xl/sharedStrings.xml"}) {
        zip_stat_t st;
        if (zip_stat(archive, name, 0, &st) != 0)
            continue;
        std::vector<char> packed(st.comp_size);
        zip_file_t* f = zip_fopen(archive, name, ZIP_FL_COMPRESSED);
        if (!f || zip_fread(f, packed.data(), packed.size()) != zip_int64_t(packed.size()))
            return 1;
        zip_fclose(f);
        std::vector<char> xml(st.size);
        size_t got = 0;
        if (libdeflate_deflate_decompress(inflater, packed.data(), packed.size(), xml.data(), xml.size(),
                                          &got) != LIBDEFLATE_SUCCESS)
            return 1;
        for (const char* p = xml.data();
             (p = static_cast<const char*>(std::memchr(p, '<', size_t(xml.data() + got - p)))); ++p)
            ++tags;
    }
    libdeflate_free_decompressor(inflater);
    zip_discard(archive);
    std::printf("%zu tags\n", tags);
    return 0;
}
