// The case corpus of tests/formats/ (its README gives the form): each input and what reading it
// gives, for the reader's tests and its fuzzer's seeds.
#pragma once

#include <cstdint>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace scantest {

struct ExpectedOutcome {
    bool scan = false;
    std::vector<std::uint32_t> bits;  // of the scan's 1200 samples
    std::uint64_t line = 0;           // of a failure (0: the input as a whole)
    std::string message;
};

struct FormatCase {
    std::string name;
    std::string mode;  // "scan", "rows" or "npy"
    std::string input;
    std::vector<ExpectedOutcome> expected;
};

inline std::string unescaped(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\' || i + 1 == text.size()) {
            out += text[i];
            continue;
        }
        const char kind = text[++i];
        if (kind == 'n') out += '\n';
        else if (kind == 'r') out += '\r';
        else if (kind == 't') out += '\t';
        else if (kind == '\\') out += '\\';
        else if (kind == 'x') {
            out += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            throw std::runtime_error("unknown escape \\" + std::string(1, kind));
        }
    }
    return out;
}

inline FormatCase readFormatCase(const std::string& folder, const std::string& name) {
    std::ifstream file(folder + "/" + name + ".case", std::ios::binary);
    if (!file) throw std::runtime_error("no case " + name + " in " + folder);
    FormatCase found{name, "", "", {}};
    for (std::string line; std::getline(file, line);) {
        if (line.empty() || line[0] == '#') continue;
        const std::size_t space = line.find(' ');
        const std::string word = line.substr(0, space);
        const std::string rest = space == std::string::npos ? "" : line.substr(space + 1);
        if (word == "mode") {
            found.mode = rest;
        } else if (word == "input") {
            const std::size_t split = rest.find(' ');
            const std::string pattern = unescaped(rest.substr(split + 1));
            for (long n = std::stol(rest.substr(0, split)); n > 0; --n) found.input += pattern;
        } else if (word == "expect") {
            ExpectedOutcome outcome;
            std::istringstream items(rest);
            std::string kind;
            items >> kind;
            if (kind == "scan") {
                outcome.scan = true;
                for (std::string item; items >> item;) {
                    const std::size_t star = item.find('*');
                    const auto bits = static_cast<std::uint32_t>(std::stoul(item.substr(0, star), nullptr, 16));
                    const long count = star == std::string::npos ? 1 : std::stol(item.substr(star + 1));
                    outcome.bits.insert(outcome.bits.end(), static_cast<std::size_t>(count), bits);
                }
            } else {
                items >> outcome.line;
                std::getline(items >> std::ws, outcome.message);
            }
            found.expected.push_back(outcome);
        }
    }
    return found;
}

}  // namespace scantest
