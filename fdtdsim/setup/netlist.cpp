/*
 * Turns netlist text into a flat list of two-node elements and inductor couplings. The text is
 * first split into cards that are filed under their subcircuits, then the wanted subcircuit is
 * expanded recursively with its nested calls into numbered nodes. Last, nodes joined by 0-ohm
 * resistors are merged, dead elements are dropped and the remaining nodes are renumbered. One
 * Reader carries the subcircuit table, the shorts and the message through these steps, so reading
 * must come before expanding, and merging must wait until expansion has found every short. A
 * nonzero status ends the work at once, with the message passed out beside it.
 */
#include "netlist.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <map>
#include <vector>

#include "exitcodes.h"

namespace {

std::string lower(std::string s)
{
    for (char& c : s)
        c = (char)std::tolower((unsigned char)c);
    return s;
}

// One logical line after continuation lines are joined. The words keep their original case, since
// messages quote them; code that compares names lowers them first.
struct Card {
    std::size_t line = 0; // of its first physical line
    std::vector<std::string> words;
};

// Ports are stored in lower case and in call order, because a call binds its nodes to them by
// position. The cards are kept unparsed: values and nodes are examined only when the subcircuit is
// expanded, so a bad value in one that is never called goes unreported.
struct Subckt {
    std::size_t line = 0;
    std::vector<std::string> ports;
    std::vector<Card> cards;
};

struct Reader {
    std::string file;
    std::map<std::string, Subckt> subckts; // by lower-case name
    std::string error;
    // 0-ohm resistors: nodes that are one (comphost writes "R n a b 0" for a
    // ladder that is nothing but a short), with the line of each.
    std::vector<std::pair<unsigned, unsigned>> shorts;
    // Runs parallel to shorts: entry i is the line of short i, so both must be appended together.
    std::vector<std::size_t> shortLines;

    // Returns the status it stands for, so that a check can store its message and leave in one
    // statement. A missing or recursive subcircuit has a different status and sets the message
    // directly.
    int refuse(std::size_t line, const std::string& what)
    {
        error = "Netlist " + file + " line " + std::to_string(line) + ": " + what;
        return kNetlistRefused;
    }

    // Splits into cards (continuation lines joined, comments dropped) and
    // collects the subcircuits.
    int read(const std::string& text)
    {
        std::vector<Card> cards;
        std::size_t number = 0, at = 0;
        // The comparison includes the end of the text, so that a last line without a line feed is
        // still read. After a final line feed this gives one extra empty line, which is skipped
        // below.
        while (at <= text.size()) {
            std::size_t end = text.find('\n', at);
            if (end == std::string::npos)
                end = text.size();
            std::string line = text.substr(at, end - at);
            at = end + 1;
            ++number;
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            const std::size_t semi = line.find(';');
            if (semi != std::string::npos)
                line.erase(semi);
            std::vector<std::string> words;
            std::size_t i = 0;
            while (i < line.size()) {
                // Commas and parentheses count as blanks: "X1 (a,b) part" gives the four words X1,
                // a, b and part.
                while (i < line.size() && (std::isspace((unsigned char)line[i]) || line[i] == ',' ||
                                           line[i] == '(' || line[i] == ')'))
                    ++i;
                std::size_t j = i;
                while (j < line.size() && !(std::isspace((unsigned char)line[j]) || line[j] == ',' ||
                                            line[j] == '(' || line[j] == ')'))
                    ++j;
                if (j > i)
                    words.push_back(line.substr(i, j - i));
                i = j;
            }
            // Skipped lines leave the last card in place, so a "+" line may continue a card across
            // comments and blank lines between them.
            if (words.empty() || words[0][0] == '*')
                continue;
            if (words[0][0] == '+') {
                if (cards.empty())
                    return refuse(number, "a continuation line \"+\" without a line before it");
                // The sign may touch the first word or stand alone: "+1n" leaves "1n", while "+
                // 1n" leaves an empty word that the loop drops.
                words[0].erase(0, 1);
                for (auto& w : words)
                    if (!w.empty())
                        cards.back().words.push_back(w);
                continue;
            }
            cards.push_back({number, words});
        }
        Subckt* open = nullptr;
        for (Card& card : cards) {
            const std::string head = lower(card.words[0]);
            if (head == ".subckt") {
                if (open)
                    return refuse(card.line, "a .SUBCKT inside another (close it with .ENDS first)");
                if (card.words.size() < 2)
                    return refuse(card.line, ".SUBCKT without a name");
                const std::string name = lower(card.words[1]);
                if (subckts.count(name))
                    return refuse(card.line, "a second subcircuit named " + card.words[1]);
                Subckt s;
                s.line = card.line;
                for (std::size_t i = 2; i < card.words.size(); ++i) {
                    if (card.words[i].find('=') != std::string::npos)
                        return refuse(card.line, "subcircuit parameters (" + card.words[i] + ") are not taken");
                    s.ports.push_back(lower(card.words[i]));
                }
                // The pointer stays valid while further subcircuits are added, because a std::map
                // does not move its entries. The refusal of duplicate names above keeps an earlier
                // definition from being overwritten.
                open = &(subckts[name] = s);
            } else if (head == ".ends") {
                if (!open)
                    return refuse(card.line, ".ENDS without a .SUBCKT");
                open = nullptr;
            } else if (head == ".end") {
                // Whatever follows .END is not examined, but a subcircuit still open here is
                // refused after the loop.
                break;
            } else if (head[0] == '.') {
                return refuse(card.line, "the control line " + card.words[0] +
                                             " is not taken (only .SUBCKT, .ENDS and .END)");
            } else if (!open) {
                return refuse(card.line, "the element " + card.words[0] + " stands outside a .SUBCKT");
            } else if (std::string("rlckx").find(head[0]) == std::string::npos) {
                return refuse(card.line, "the element " + card.words[0] +
                                             " is not taken (only R, L, C, K and X subcircuit calls)");
            } else {
                open->cards.push_back(card);
            }
        }
        if (open)
            return refuse(open->line, ".SUBCKT without its .ENDS");
        return 0;
    }

    // Instantiates s with its ports bound to `bound` (flat node numbers).
    int expand(const Subckt& s, const std::vector<unsigned>& bound, const std::string& prefix, FlatCircuit& out,
               std::vector<std::string>& stack)
    {
        // The map belongs to one instance: a node "m" inside two calls of the same subcircuit
        // becomes two flat nodes. Only the ports are shared with the caller, and bound must hold
        // one number for each of them.
        std::map<std::string, unsigned> nodes;
        for (std::size_t i = 0; i < s.ports.size(); ++i)
            nodes[s.ports[i]] = bound[i];
        // Gives the flat number of a node name, taking the next free one at its first use. With
        // terminals 0 and 1 taken, the first inner node gets 2. The result is a status, and the
        // number goes out through `at`.
        auto node = [&](const std::string& name, std::size_t line, unsigned& at) {
            const std::string n = lower(name);
            if (n == "0" || n == "gnd")
                return refuse(line, "the ground node " + name + " has no place in a two-terminal part");
            auto [it, added] = nodes.try_emplace(n, out.nodes);
            if (added)
                ++out.nodes;
            at = it->second;
            return 0;
        };
        // Names are looked up within this instance alone, so a K line cannot couple to a coil in a
        // nested call. The stored position counts through the whole flat circuit.
        std::map<std::string, std::size_t> inductors; // name -> element position
        std::vector<const Card*> couplings;
        for (const Card& card : s.cards) {
            const auto& w = card.words;
            const char kind = (char)std::toupper((unsigned char)w[0][0]);
            if (kind == 'K') {
                // Couplings wait until all elements are read, since a K line may stand before the
                // L lines it names.
                couplings.push_back(&card);
                continue;
            }
            if (kind == 'X') {
                if (w.size() < 2)
                    return refuse(card.line, "the call " + w[0] + " names no subcircuit");
                // The last word is the subcircuit and those between it and the call's name are
                // nodes: "X1 a b part" has 4 words and so 4 - 2 = 2 nodes.
                const std::string callee = lower(w.back());
                auto it = subckts.find(callee);
                if (it == subckts.end()) {
                    error = "Netlist " + file + " line " + std::to_string(card.line) + ": the subcircuit " +
                            w.back() + " that " + w[0] + " calls is not in the file";
                    return kSubcircuitNotFound;
                }
                // The stack holds the calls now being expanded, so a cycle through several
                // subcircuits is caught too, and the recursion ends. Calling one subcircuit twice
                // in a row is allowed, because its name is popped after each call.
                if (std::find(stack.begin(), stack.end(), callee) != stack.end()) {
                    error = "Netlist " + file + " line " + std::to_string(card.line) + ": " + w[0] +
                            " calls the subcircuit " + w.back() + " inside itself";
                    return kSubcircuitNotFound;
                }
                if (w.size() - 2 != it->second.ports.size())
                    return refuse(card.line, "the call " + w[0] + " gives " + std::to_string(w.size() - 2) +
                                                 " nodes; " + w.back() + " has " +
                                                 std::to_string(it->second.ports.size()));
                std::vector<unsigned> inner;
                for (std::size_t i = 1; i + 1 < w.size(); ++i) {
                    unsigned at = 0;
                    if (const int status = node(w[i], card.line, at))
                        return status;
                    inner.push_back(at);
                }
                stack.push_back(callee);
                // The prefix only serves the note on a negative value: R3 inside X2 inside X1 is
                // reported as "x1.x2.R3".
                if (const int status = expand(it->second, inner, prefix + lower(w[0]) + ".", out, stack))
                    return status;
                stack.pop_back();
                continue;
            }
            if (w.size() != 4)
                return refuse(card.line, "the element " + w[0] + " has " + std::to_string(w.size()) +
                                             " fields (expected NAME NODE NODE VALUE)");
            FlatCircuit::Element el;
            el.kind = kind;
            if (const int status = node(w[1], card.line, el.a))
                return status;
            if (const int status = node(w[2], card.line, el.b))
                return status;
            if (!spiceNumber(w[3], el.value))
                return refuse(card.line, "the value " + w[3] + " of " + w[0] + " is no number");
            // This must come before the zero check below, which refuses a zero L or C. The short
            // becomes no element; its two nodes are merged after the whole expansion.
            if (kind == 'R' && el.value == 0) {
                shorts.push_back({el.a, el.b});
                shortLines.push_back(card.line);
                continue;
            }
            // The value needs this check although spiceNumber tests for finiteness, because that
            // test precedes the suffix: "1e300t" overflows to infinity when scaled by 1e12.
            if (!std::isfinite(el.value) || el.value == 0)
                return refuse(card.line, "the value " + w[3] + " of " + w[0] + " is not finite and non-zero");
            // A fitted model may hold one; it is kept and noted, since its
            // circuit cannot be stepped as it stands (lumped.cpp fits it).
            if (el.value < 0 && out.negative.empty())
                out.negative = prefix + w[0] + " = " + w[3] + " (line " + std::to_string(card.line) + ")";
            // The position is noted before the element is appended, so it is the index the coil is
            // about to get. This holds because an L is appended even with both ends on one node.
            if (kind == 'L' && !inductors.emplace(lower(w[0]), out.elements.size()).second)
                return refuse(card.line, "a second inductor named " + w[0]);
            // An L on one node stays: its name is what a K line couples to
            // (a shorted coil still loads the one coupled with it).
            if (el.a != el.b || kind == 'L')
                out.elements.push_back(el);
        }
        for (const Card* card : couplings) {
            const auto& w = card->words;
            if (w.size() != 4)
                return refuse(card->line, "the coupling " + w[0] + " has " + std::to_string(w.size()) +
                                              " fields (expected NAME L1 L2 K)");
            auto first = inductors.find(lower(w[1])), second = inductors.find(lower(w[2]));
            if (first == inductors.end() || second == inductors.end())
                return refuse(card->line, "the coupling " + w[0] + " names an inductor that is not in its subcircuit");
            if (first->second == second->second)
                return refuse(card->line, "the coupling " + w[0] + " couples an inductor with itself");
            double k = 0;
            // The negated comparisons also turn down a NaN.
            if (!spiceNumber(w[3], k) || !(std::fabs(k) <= 1) || !(k != 0))
                return refuse(card->line, "the coupling factor " + w[3] + " is not in -1 ... 1 (without 0)");
            out.couplings.push_back({(unsigned)first->second, (unsigned)second->second, k});
        }
        return 0;
    }
};

} // namespace

// Reads a number, then an optional scale suffix, then letters that are ignored. `out` is written
// only on success.
bool spiceNumber(const std::string& text, double& out)
{
    const char* s = text.c_str();
    char* end = nullptr;
    const double v = std::strtod(s, &end);
    // strtod skips leading blanks by itself, so they are turned down here, as are "inf" and "nan".
    if (end == s || !std::isfinite(v) || std::isspace((unsigned char)*s))
        return false;
    std::string rest = lower(end);
    double scale = 1;
    std::size_t used = 0;
    // The three-letter suffixes are tried before the single letters; otherwise "2.2meg" would
    // match m and give 2.2e-3 instead of 2.2e6.
    if (rest.rfind("meg", 0) == 0)
        scale = 1e6, used = 3;
    else if (rest.rfind("mil", 0) == 0)
        scale = 25.4e-6, used = 3;
    else if (!rest.empty()) {
        static const std::pair<char, double> kSuffix[] = {{'t', 1e12}, {'g', 1e9}, {'k', 1e3}, {'m', 1e-3},
                                                          {'u', 1e-6}, {'n', 1e-9}, {'p', 1e-12}, {'f', 1e-15}};
        // Only the first letter counts: "10pF" is 10 times 1e-12 with F ignored, but "1F" is
        // 1e-15, since the F is then the suffix and not a unit.
        for (const auto& [c, f] : kSuffix)
            if (rest[0] == c) {
                scale = f;
                used = 1;
            }
    }
    // SPICE ignores letters after the value (units such as "F" or "Ohm").
    for (std::size_t i = used; i < rest.size(); ++i)
        if (!std::isalpha((unsigned char)rest[i]))
            return false;
    out = v * scale;
    return true;
}

int flattenSubcircuit(const std::string& text, const std::string& name, const std::string& subckt,
                      FlatCircuit& out, std::string& error)
{
    Reader r;
    r.file = name;
    if (const int status = r.read(text)) {
        error = r.error;
        return status;
    }
    auto it = r.subckts.find(lower(subckt));
    if (it == r.subckts.end()) {
        error = "Netlist " + name + " holds no subcircuit " + subckt;
        return kSubcircuitNotFound;
    }
    if (it->second.ports.size() != 2) {
        error = "Netlist " + name + " line " + std::to_string(it->second.line) + ": the subcircuit " + subckt +
                " has " + std::to_string(it->second.ports.size()) + " ports; a part on an edge has two";
        return kNetlistRefused;
    }
    // One name cannot be bound to both terminal numbers.
    if (it->second.ports[0] == it->second.ports[1]) {
        error = "Netlist " + name + " line " + std::to_string(it->second.line) + ": both ports of " + subckt +
                " are one node";
        return kNetlistRefused;
    }
    // Up to here a failure leaves the caller's circuit as it was; a later one leaves it partly
    // built.
    out = FlatCircuit();
    out.nodes = 2;
    // Starting with the outermost name lets a call back to it be recognised as recursion.
    std::vector<std::string> stack{lower(subckt)};
    // The first port is bound to node 1 and the second to node 0.
    const int status = r.expand(it->second, {1, 0}, "", out, stack);
    if (status) {
        error = r.error;
        return status;
    }
    // Merge the shorted nodes, keep terminals 1 and 0 where they are, and
    // number the rest anew, leaving out nodes no element touches (that of a
    // coil on one node): without a short or such a node nothing moves.
    std::vector<unsigned> root(out.nodes);
    for (unsigned i = 0; i < out.nodes; ++i)
        root[i] = i;
    auto find = [&](unsigned i) {
        // Follows the links to the representative of a merged group and shortens the path on the
        // way.
        while (root[i] != i)
            i = root[i] = root[root[i]];
        return i;
    };
    for (std::size_t i = 0; i < r.shorts.size(); ++i) {
        unsigned a = find(r.shorts[i].first), b = find(r.shorts[i].second);
        if (a > b)
            std::swap(a, b);
        root[b] = a; // the lower number stays: 0 and 1 keep their place
        // Tested after each merge, so the message names the resistor that closes the path. With
        // shorts 1-5 and then 5-0, the first sets root[5] to 1 and the second joins 1 to 0, so the
        // second one's line is reported.
        if (find(0) == find(1)) {
            error = "Netlist " + name + " line " + std::to_string(r.shortLines[i]) +
                    ": the 0-ohm resistor shorts the terminals of " + subckt +
                    " (an Electric line with R 0 makes a short)";
            return kNetlistRefused;
        }
    }
    std::vector<bool> touched(out.nodes, false);
    for (const FlatCircuit::Element& el : out.elements)
        if (find(el.a) != find(el.b))
            touched[find(el.a)] = touched[find(el.b)] = true;
    // Nodes without a number of their own keep 0. Only elements with both ends on one merged node
    // can meet such an entry, so both ends read the same 0.
    std::vector<unsigned> number(out.nodes, 0);
    number[1] = 1;
    unsigned next = 2;
    for (unsigned i = 2; i < out.nodes; ++i)
        if (find(i) == i && touched[i])
            number[i] = next++;
    std::vector<bool> coupled(out.elements.size(), false);
    for (const FlatCircuit::Coupling& m : out.couplings)
        coupled[m.first] = coupled[m.second] = true;
    std::vector<FlatCircuit::Element> kept;
    // Maps old element positions to new ones. Coupled coils are never dropped, so the couplings
    // below cannot pick up the ~0u filler.
    std::vector<unsigned> moved(out.elements.size(), ~0u);
    for (std::size_t e = 0; e < out.elements.size(); ++e) {
        FlatCircuit::Element el = out.elements[e];
        el.a = number[find(el.a)];
        el.b = number[find(el.b)];
        // A shorted element carries nothing, unless it is a coupled L.
        if (el.a == el.b && !coupled[e])
            continue;
        moved[e] = (unsigned)kept.size();
        kept.push_back(el);
    }
    for (FlatCircuit::Coupling& m : out.couplings) {
        m.first = moved[m.first];
        m.second = moved[m.second];
    }
    out.elements = std::move(kept);
    // Never below 2: the terminals count even if no element is left, in which case the result is
    // an empty circuit with status 0.
    out.nodes = next;
    return 0;
}
