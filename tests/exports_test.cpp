// Every plug-in the project builds exports exactly the three behaviour functions.
#include <elf.h>
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <string>
#include <vector>

namespace {

// The defined global and weak symbols of an ELF64 shared object's dynamic symbol table.
std::set<std::string> definedDynamicSymbols(const std::string& path, std::string& error) {
    // An unreadable or missing file leaves the buffer empty, so it takes the same early return as
    // one too short for an ELF header.
    std::ifstream in(path, std::ios::binary);
    std::vector<char> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::set<std::string> out;
    if (data.size() < sizeof(Elf64_Ehdr)) {
        error = "not an ELF file";
        return out;
    }
    auto at = [&](size_t off, size_t len) { return off + len <= data.size(); };
    const auto* eh = reinterpret_cast<const Elf64_Ehdr*>(data.data());
    // The class is tested before e_shoff and e_shnum are used, because those fields sit at these
    // offsets only in the 64-bit layout. The magic is split into two literals, since the hex
    // escape would otherwise swallow the E.
    if (std::string(reinterpret_cast<const char*>(eh->e_ident), 4) != "\x7f" "ELF" || eh->e_ident[EI_CLASS] != ELFCLASS64 ||
        !at(eh->e_shoff, size_t(eh->e_shnum) * sizeof(Elf64_Shdr))) {
        error = "not an ELF64 file";
        return out;
    }
    const auto* sh = reinterpret_cast<const Elf64_Shdr*>(data.data() + eh->e_shoff);
    for (int i = 0; i < eh->e_shnum; ++i) {
        // For a symbol table, sh_link is the index of the section holding its names, so it must
        // lie inside the header table before it is used.
        if (sh[i].sh_type != SHT_DYNSYM || sh[i].sh_link >= eh->e_shnum) continue;
        const Elf64_Shdr& strtab = sh[sh[i].sh_link];
        if (!at(sh[i].sh_offset, sh[i].sh_size) || !at(strtab.sh_offset, strtab.sh_size)) continue;
        const auto* sym = reinterpret_cast<const Elf64_Sym*>(data.data() + sh[i].sh_offset);
        const size_t count = sh[i].sh_size / sizeof(Elf64_Sym);
        for (size_t k = 0; k < count; ++k) {
            const unsigned bind = ELF64_ST_BIND(sym[k].st_info);
            // Undefined entries are imports, and local ones cannot be seen by other modules.
            // Unique symbols count as exports, so a stray one breaks the match.
            if (sym[k].st_shndx == SHN_UNDEF || (bind != STB_GLOBAL && bind != STB_WEAK && bind != STB_GNU_UNIQUE))
                continue;
            if (sym[k].st_name >= strtab.sh_size) continue;
            out.insert(std::string(data.data() + strtab.sh_offset + sym[k].st_name));
        }
    }
    return out;
}

std::vector<std::string> builtPlugins() {
    std::ifstream in(KX_PLUGIN_LIST);
    std::vector<std::string> files;
    for (std::string line; std::getline(in, line);)
        if (!line.empty()) files.push_back(line);
    return files;
}

TEST(Exports, EveryPluginExportsExactlyTheThreeFunctions) {
    const std::set<std::string> expected{"getNumBehaviors", "getBehavior", "getBehaviorByName"};
    const auto files = builtPlugins();
    // A missing or blank list would otherwise let the loop pass without checking a plug-in.
    ASSERT_FALSE(files.empty());
    for (const std::string& f : files) {
        std::string error;
        // A file that cannot be parsed yields an empty set, which never equals the three names, so
        // it fails here with the reason in error.
        EXPECT_EQ(definedDynamicSymbols(f, error), expected) << f << " " << error;
    }
}

}  // namespace
