// Debye EPSINF DEPS,TAU ...; Lorentz EPSINF DEPS,F0,DELTA ...; Drude EPSINF
// FP,GAMMA ...; DrudeMetal EPSINF SIGMA,GAMMA ...; DjordjevicSarkar EPSR
// TANDELTA F0 [FLOW FHIGH].
#include "dispersiveparse.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "exitcodes.h"

namespace {

// One keyword's line shape. parseDispersiveLine is driven by this table alone, so the counts here
// decide which tokens are accepted; checkValues then relies on them when it indexes values and
// poles.
struct Grammar {
    const char* keyword;
    DispersiveSection::Kind kind;
    unsigned headMin, headMax; // numbers before the poles
    unsigned poleSize;         // numbers per comma group; 0: no poles
    const char* form;          // for the messages
};

// Keywords are compared as whole words, so Drude and DrudeMetal do not clash and the order of the
// rows is free. A row with poles needs headMin equal to headMax, because the completeness test
// then looks at headMax only.
const Grammar kGrammar[] = {
    {"Debye", DispersiveSection::debye, 1, 1, 2, "EPSINF DEPS,TAU [DEPS,TAU ...]"},
    {"Lorentz", DispersiveSection::lorentz, 1, 1, 3, "EPSINF DEPS,F0,DELTA [DEPS,F0,DELTA ...]"},
    {"Drude", DispersiveSection::drude, 1, 1, 2, "EPSINF FP,GAMMA [FP,GAMMA ...]"},
    {"DjordjevicSarkar", DispersiveSection::djordjevicSarkar, 3, 5, 0, "EPSR TANDELTA F0 [FLOW FHIGH]"},
    {"DrudeMetal", DispersiveSection::drudeMetal, 1, 1, 2, "EPSINF SIGMA,GAMMA [SIGMA,GAMMA ...]"},
};

// Null for a word that is no dispersive keyword; otherwise a pointer into the static table, valid
// for the whole run.
const Grammar* grammarOf(const char* word)
{
    for (const Grammar& g : kGrammar)
        if (std::strcmp(word, g.keyword) == 0)
            return &g;
    return nullptr;
}

// Prints the expected form with the complaint and returns the status, so that a caller can report
// and set its status in one statement.
int unreadable(std::size_t line, const Grammar& g, const std::string& what)
{
    std::fprintf(stderr, "ERROR: Line %zu: %s (expected %s %s).\n", line, what.c_str(), g.keyword, g.form);
    return kBadDispersiveLine;
}

int outOfRange(std::size_t line, const Grammar& g, const char* name, double value, const char* range)
{
    std::fprintf(stderr, "ERROR: Line %zu: the %s %s %g is %s.\n", line, g.keyword, name, value, range);
    return kBadDispersiveValue;
}

// Ranges: every value finite, and the ones that make a passive medium.
int checkValues(std::size_t line, const Grammar& g, const DispersiveSection& s)
{
    const char* below1 = "below 1 or not finite";
    const char* notPositive = "not positive or not finite";
    const char* negative = "negative or not finite";
    // With open set the bound itself is refused: 0 fails as a TAU but passes as a DEPS. The finite
    // test is needed because strtod also reads "inf" and "nan" as numbers.
    auto bad = [](double v, double low, bool open) { return !std::isfinite(v) || (open ? !(v > low) : !(v >= low)); };
    const std::vector<double>& v = s.values;
    if (s.kind == DispersiveSection::djordjevicSarkar) {
        if (bad(v[0], 1, false))
            return outOfRange(line, g, "EPSR", v[0], below1);
        if (bad(v[1], 0, false))
            return outOfRange(line, g, "TANDELTA", v[1], negative);
        if (bad(v[2], 0, true))
            return outOfRange(line, g, "F0", v[2], notPositive);
        // The completeness test has let through three or five values, so more than three means
        // that both v[3] and v[4] exist.
        if (v.size() > 3 && bad(v[3], 0, true))
            return outOfRange(line, g, "FLOW", v[3], notPositive);
        if (v.size() > 3 && bad(v[4], v[3], true))
            return outOfRange(line, g, "FHIGH", v[4], "not above FLOW or not finite");
        return 0;
    }
    if (bad(v[0], 1, false))
        return outOfRange(line, g, "EPSINF", v[0], below1);
    // Each pole holds exactly poleSize numbers, which makes p[2] valid for Lorentz only. The first
    // value out of range ends the check, so one message is printed per line.
    for (const std::vector<double>& p : s.poles) {
        if (s.kind == DispersiveSection::debye) {
            if (bad(p[0], 0, false))
                return outOfRange(line, g, "DEPS", p[0], negative);
            if (bad(p[1], 0, true))
                return outOfRange(line, g, "TAU", p[1], notPositive);
        } else if (s.kind == DispersiveSection::lorentz) {
            if (bad(p[0], 0, false))
                return outOfRange(line, g, "DEPS", p[0], negative);
            if (bad(p[1], 0, true))
                return outOfRange(line, g, "F0", p[1], notPositive);
            if (bad(p[2], 0, false))
                return outOfRange(line, g, "DELTA", p[2], negative);
        } else if (s.kind == DispersiveSection::drudeMetal) {
            // sigma = eps0 wp^2 / gamma: a collision rate of 0 has no finite sigma.
            if (bad(p[0], 0, true))
                return outOfRange(line, g, "SIGMA", p[0], notPositive);
            if (bad(p[1], 0, true))
                return outOfRange(line, g, "GAMMA", p[1], notPositive);
        } else {
            // Plain Drude, the remaining kind: unlike DrudeMetal it takes a GAMMA of 0, a pole
            // without loss.
            if (bad(p[0], 0, true))
                return outOfRange(line, g, "FP", p[0], notPositive);
            if (bad(p[1], 0, false))
                return outOfRange(line, g, "GAMMA", p[1], negative);
        }
    }
    return 0;
}

} // namespace

bool isDispersiveKeyword(const char* word)
{
    return grammarOf(word) != nullptr;
}

// Splits the line at single blanks, sorts the tokens into head values and poles by the table, then
// checks count and ranges. The section must come in with empty values and poles, since their sizes
// steer the sorting.
char* parseDispersiveLine(const char* keyword, char* rest, std::size_t line, DispersiveSection& section, int& status)
{
    // The result is dereferenced untested: the keyword must be one that isDispersiveKeyword
    // accepts.
    const Grammar& g = *grammarOf(keyword);
    section.kind = g.kind;
    char* lf = std::strchr(rest, '\n');
    if (!lf) {
        status = unreadable(line, g, "the file ends in the " + std::string(g.keyword) + " line");
        return nullptr;
    }
    // The copy ends at the line feed, so strtod cannot run on into the next line.
    const std::string text(rest, lf);
    std::size_t at = 0;
    // The bound includes text.size() so that a trailing blank is seen: "2.0 " has size 4, the
    // second pass starts at 4 and finds an empty token. After a normal last token, at is size + 1
    // and the loop ends.
    while (at <= text.size()) {
        std::size_t blank = text.find(' ', at);
        if (blank == std::string::npos)
            blank = text.size();
        const std::string token = text.substr(at, blank - at);
        if (token.empty()) {
            status = unreadable(line, g, at == text.size() ? "a blank ends the line" : "two blanks in a row");
            return nullptr;
        }
        std::vector<double> numbers;
        const char* p = token.c_str();
        for (;;) {
            char* end;
            const double v = std::strtod(p, &end);
            // An empty group member, as in "1,,2" or "1,", leaves end at p and is refused here.
            if (end == p || (*end != ',' && *end != 0)) {
                status = unreadable(line, g, "\"" + token + "\" is no number or comma-separated numbers");
                return nullptr;
            }
            numbers.push_back(v);
            if (*end == 0)
                break;
            p = end + 1;
        }
        // A lone number counts as a head value only before the first pole and while the head has
        // room. In "Debye 2 3" the 3 finds the head full and is no pair, so it is refused.
        const bool head = section.poles.empty() && section.values.size() < g.headMax && numbers.size() == 1;
        if (head)
            section.values.push_back(numbers[0]);
        else if (g.poleSize != 0 && numbers.size() == g.poleSize && section.values.size() >= g.headMin)
            section.poles.push_back(numbers);
        else {
            status = unreadable(line, g, "\"" + token + "\" stands where it cannot");
            return nullptr;
        }
        at = blank + 1;
    }
    // Without poles just the two counts are valid, so a DjordjevicSarkar line with four numbers,
    // FLOW but no FHIGH, is refused.
    const bool complete = g.poleSize ? section.values.size() == g.headMax && !section.poles.empty()
                                     : section.values.size() == g.headMin || section.values.size() == g.headMax;
    if (!complete) {
        status = unreadable(line, g, g.poleSize ? "the line has no pole" : "the line has a wrong count of numbers");
        return nullptr;
    }
    // The assignment is intended: it also sets status to 0 when every value passes.
    if ((status = checkValues(line, g, section)))
        return nullptr;
    return lf + 1;
}
