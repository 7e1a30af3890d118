#pragma once
// For the tests of the Touchstone writers: a small reader of version 1.1 and
// 2.0 files as this suite writes them (S-parameters, RI, Hz), written apart
// from the writer, so that a round trip shows what the file says.
#include <complex>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

namespace touchstoneread {

struct File {
    int version = 1; // 1 for 1.1, 2 for 2.0
    std::size_t ports = 0;
    std::vector<double> reference; // per port
    std::vector<double> frequency;
    std::vector<std::vector<std::vector<std::complex<double>>>> matrix; // [k][row][column]
};

inline std::vector<std::string> words(const std::string& line)
{
    std::istringstream in(line);
    std::vector<std::string> w;
    for (std::string s; in >> s;)
        w.push_back(s);
    return w;
}

inline bool number(const std::string& s, double& v)
{
    char* end = nullptr;
    v = std::strtod(s.c_str(), &end);
    return !s.empty() && *end == 0;
}

// Empty on success, else what is wrong. ports11 is the port count of a 1.1
// file (its name says it); a 2.0 file states its own.
inline std::string parse(const std::string& text, std::size_t ports11, File& out)
{
    File f;
    f.ports = ports11;
    std::vector<double> numbers;
    bool option = false, data = false, end = false, version2 = false;
    std::string order;
    std::size_t declaredFrequencies = 0;
    double optionReference = 0;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (const auto bang = line.find('!'); bang != std::string::npos)
            line.erase(bang);
        const std::vector<std::string> w = words(line);
        if (w.empty())
            continue;
        if (end)
            return "text after [End]";
        if (w[0] == "#") {
            if (option)
                return "a second option line";
            if (w.size() != 6 || w[1] != "Hz" || w[2] != "S" || w[3] != "RI" || w[4] != "R")
                return "option line is not '# Hz S RI R <ohms>': " + line;
            double r;
            if (!number(w[5], r))
                return "reference on the option line is not a number";
            option = true;
            optionReference = r;
            continue;
        }
        if (w[0][0] == '[') {
            const std::string keyword = line.substr(line.find('['), line.find(']') - line.find('[') + 1);
            const std::vector<std::string> rest = words(line.substr(line.find(']') + 1));
            if (keyword == "[Version]") {
                if (option || !numbers.empty() || rest.size() != 1 || rest[0] != "2.0")
                    return "[Version] 2.0 must come first";
                version2 = true;
            } else if (!version2) {
                return "keyword " + keyword + " in a 1.1 file";
            } else if (keyword == "[Number of Ports]" && rest.size() == 1) {
                f.ports = std::size_t(std::atol(rest[0].c_str()));
            } else if (keyword == "[Two-Port Data Order]" && rest.size() == 1) {
                order = rest[0];
            } else if (keyword == "[Number of Frequencies]" && rest.size() == 1) {
                declaredFrequencies = std::size_t(std::atol(rest[0].c_str()));
            } else if (keyword == "[Reference]") {
                f.reference.clear();
                for (const std::string& r : rest) {
                    double v;
                    if (!number(r, v))
                        return "[Reference] holds " + r;
                    f.reference.push_back(v);
                }
            } else if (keyword == "[Network Data]") {
                data = true;
            } else if (keyword == "[End]") {
                end = true;
            } else {
                return "unexpected keyword line: " + line;
            }
            continue;
        }
        if (!option)
            return "data before the option line";
        if (version2 && !data)
            return "data before [Network Data]";
        // Versions share the rule of at most four values a line (beside the
        // frequency) for more than two ports.
        if (f.ports > 2 && w.size() > 9)
            return "more than four values on a line: " + line;
        for (const std::string& s : w) {
            double v;
            if (!number(s, v))
                return "not a number: " + s;
            numbers.push_back(v);
        }
    }
    if (!option)
        return "no option line";
    // Without [Reference] every port has the option line's.
    if (f.reference.empty())
        f.reference.assign(f.ports, optionReference);
    if (version2) {
        if (!end)
            return "no [End]";
        if (f.ports == 2 && order != "21_12" && order != "12_21")
            return "two-port file without [Two-Port Data Order]";
        if (f.reference.size() != f.ports)
            return "reference list does not match the port count";
    }
    const std::size_t n = f.ports, block = 1 + 2 * n * n;
    if (n == 0 || numbers.size() % block != 0)
        return "the numbers do not make whole frequency blocks";
    for (std::size_t at = 0; at < numbers.size(); at += block) {
        f.frequency.push_back(numbers[at]);
        std::vector<std::vector<std::complex<double>>> m(n, std::vector<std::complex<double>>(n));
        for (std::size_t i = 0; i < n * n; ++i) {
            const std::complex<double> v(numbers[at + 1 + 2 * i], numbers[at + 2 + 2 * i]);
            // Two ports: 1.1 and 21_12 list S11 S21 S12 S22, 12_21 S11 S12 S21 S22.
            const bool byColumn = n == 2 && order != "12_21";
            if (byColumn)
                m[i % n][i / n] = v;
            else
                m[i / n][i % n] = v;
        }
        f.matrix.push_back(std::move(m));
    }
    if (version2 && declaredFrequencies != f.frequency.size())
        return "[Number of Frequencies] does not match the data";
    f.version = version2 ? 2 : 1;
    out = std::move(f);
    return {};
}

} // namespace touchstoneread
