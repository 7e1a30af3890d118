// The record of every inductor plug-in against its member table: texts,
// counts, property table, symbols, and value lists equal to the table keys.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "plugin_fixture.h"
#include "units.h"

// The micro sign as its two UTF-8 bytes, spliced between literals so that the lists equal the
// plug-in texts byte for byte; parseNumber reads the same pair as a factor of 1e-6.
#define MU "\xc2\xb5"

using namespace comphost;
using testing_plugins::build;
using testing_plugins::loadPlugin;

namespace
{

// One value table of a member. `values` keeps the spelling of the plug-in text, because
// PropertyTable or SymbolTexts compares it byte for byte: "470nH" without a blank or " 1.2" with a
// leading one must stay. The keys must ascend in table order, since expectedMessage() takes the
// first as the nearest to a value below the table and lists the rest in this order.
struct Variant {
    const char *type; // null for single-variant members
    const char *values;
};

// Selects what a member's record must look like: the property table, the state size, the symbol
// text and the opening words of the error message all branch on it.
enum class Family { MurataVariant, MurataSingle, Coilcraft };

// Expected record of one plug-in, held as literals so that nothing compared is taken from the
// plug-in itself. The pointers refer to string literals, so copies of a Member stay valid.
struct Member {
    const char *stem;
    const char *name;
    const char *description;
    // Compared with numNodes, which leaves out the ports: coil01 has 24 here and two ports, so 26
    // nodes in its network.
    int nodes;
    const char *lDefault;
    const char *package;
    Family family;
    // Null for members without a "type" property. The null must not reach a std::string, which is
    // why this and the description are read inside the variant family's case.
    const char *typeDefault;
    const char *typeDescription;
    // The order counts: entry v belongs to symbol v of the record and to option v of "type".
    // Members with one table have a single entry with a null type.
    std::vector<Variant> variants;
    // With 3 for coil07 the message reads "3.0, 4.1, 7.8, 10, 12"; the 1000 of the variant members
    // exceeds the length of their lists, so all their keys get a decimal.
    int headRows; // keys the message head writes with one decimal; the rest as "%1.0f"
};

// Built on the first call and shared afterwards, so the table is ready whenever the suite
// instantiation asks for it, whatever the order in which static objects are initialized.
const std::vector<Member> &members()
{
    static const std::vector<Member> m = {
        {"coil01",
         "LQW18_coil",
         "Murata chip inductor LQW18 (size 1.6 x 0.8 mm)",
         24,
         "10 nH",
         "SMD0603",
         Family::MurataVariant,
         "LQW18AN_00",
         "specific type [LQW18AN_00, LQW18AN_10, LQW18AN_80]",
         {
             {"LQW18AN_00",
              "2.2 nH,3.6 nH,3.9 nH,4.3 nH,4.7 nH,5.6 nH,6.2 nH,6.8 nH,7.5 nH,8.2 nH,8.7 nH,"
              "9.1 nH,9.5 nH,10 nH,11 nH,12 nH,13 nH,15 nH,16 nH,18 nH,20 nH,22 nH,24 nH,27 nH,"
              "30 nH,33 nH,36 nH,39 nH,43 nH,47 nH,51 nH,56 nH,62 nH,68 nH,72 nH,75 nH,82 nH,"
              "91 nH,100 nH,110 nH,120 nH,130 nH,150 nH,160 nH,180 nH,200 nH,220 nH,270 nH,"
              "330 nH,390 nH,470 nH"},
             {"LQW18AN_10",
              "2.2 nH,3.9 nH,5.6 nH,6.8 nH,8.2 nH,10 nH,12 nH,15 nH,18 nH,22 nH,27 nH,33 nH"},
             {"LQW18AN_80",
              "2.2 nH,2.4 nH,3.0 nH,3.9 nH,4.1 nH,4.2 nH,4.3 nH,4.7 nH,4.9 nH,5.6 nH,6.0 nH,"
              "6.8 nH,7.2 nH,7.5 nH,8.2 nH,8.4 nH,8.7 nH,9.1 nH,9.5 nH,9.9 nH,10 nH,11 nH,"
              "12 nH,13 nH,15 nH,16 nH,17 nH,18 nH,19 nH,22 nH,23 nH,24 nH,25 nH,27 nH,28 nH,"
              "30 nH,31 nH,33 nH,34 nH,36 nH,37 nH,39 nH,41 nH,43 nH,44 nH,47 nH,48 nH,51 nH,"
              "52 nH,56 nH,58 nH,68 nH,69 nH,72 nH,73 nH,75 nH,78 nH,82 nH,83 nH,91 nH,94 nH,"
              "100 nH,110 nH,120 nH,150 nH,180 nH,200 nH,210 nH,220 nH,250 nH,270 nH,300 nH,"
              "330 nH,360 nH,390 nH"},
         },
         1000},
        {"coil02",
         "LQP03_coil",
         "Murata chip inductor LQP03 (size 0.6x0.3 mm)",
         19,
         "10 nH",
         "SMD0603",
         Family::MurataVariant,
         "LQP03TN",
         "specific type [LQP03TG, LQP03TN, LQP03TQ, LQP03HQ]",
         {
             {"LQP03TG",
              "0.1 nH,0.2 nH,0.3 nH,0.4 nH,0.5 nH,0.6 nH,0.7 nH,0.8 nH,0.9 nH,1.0 nH,1.1 nH,"
              "1.2 nH,1.3 nH,1.4 nH,1.5 nH,1.6 nH,1.7 nH,1.8 nH,1.9 nH,2.0 nH,2.1 nH,2.2 nH,"
              "2.3 nH,2.4 nH,2.5 nH,2.6 nH,2.7 nH,2.8 nH,2.9 nH,3.0 nH,3.1 nH,3.2 nH,3.3 nH,"
              "3.4 nH,3.5 nH,3.6 nH,3.7 nH,3.8 nH,3.9 nH,4.3 nH,4.7 nH,5.1 nH,5.6 nH,6.2 nH,"
              "6.8 nH,7.5 nH,8.2 nH,9.1 nH,10 nH,11 nH,12 nH,13 nH,15 nH,16 nH,18 nH,20 nH,"
              "22 nH,24 nH,27 nH,33 nH,39 nH,47 nH,56 nH,68 nH,82 nH,100 nH,120 nH"},
             {"LQP03TN",
              "0.6 nH,0.7 nH,0.8 nH,0.9 nH,1 nH,1.1 nH,1.2 nH,1.3 nH,1.4 nH,1.5 nH,1.6 nH,"
              "1.7 nH,1.8 nH,1.9 nH,2 nH,2.1 nH,2.2 nH,2.3 nH,2.4 nH,2.5 nH,2.6 nH,2.7 nH,"
              "2.8 nH,2.9 nH,3 nH,3.1 nH,3.2 nH,3.3 nH,3.4 nH,3.5 nH,3.6 nH,3.7 nH,3.8 nH,"
              "3.9 nH,4 nH,4.1 nH,4.2 nH,4.3 nH,4.7 nH,5.1 nH,5.6 nH,6.2 nH,6.8 nH,7.5 nH,"
              "8.2 nH,9.1 nH,10 nH,11 nH,12 nH,13 nH,15 nH,16 nH,18 nH,20 nH,22 nH,24 nH,27 nH,"
              "30 nH,33 nH,36 nH,39 nH,43 nH,47 nH,51 nH,56 nH,62 nH,68 nH,75 nH,82 nH,91 nH,"
              "100 nH,110 nH,120 nH,130 nH,150 nH,160 nH,180 nH,200 nH,220 nH,240 nH,270 nH"},
             {"LQP03TQ",
              "0.6 nH,0.7 nH,0.8 nH,0.9 nH,1 nH,1.1 nH,1.2 nH,1.3 nH,1.4 nH,1.5 nH,1.6 nH,"
              "1.7 nH,1.8 nH,1.9 nH,2 nH,2.1 nH,2.2 nH,2.3 nH,2.4 nH,2.5 nH,2.6 nH,2.7 nH,"
              "2.8 nH,2.9 nH,3 nH,3.1 nH,3.2 nH,3.3 nH,3.4 nH,3.5 nH,3.6 nH,3.7 nH,3.8 nH,"
              "3.9 nH,4 nH,4.1 nH,4.2 nH,4.3 nH,4.7 nH,5.1 nH,5.6 nH,6.2 nH,6.8 nH,7.5 nH,"
              "8.2 nH,9.1 nH,10 nH,11 nH,12 nH,13 nH"},
             {"LQP03HQ",
              "0.6 nH,0.7 nH,0.8 nH,0.9 nH,1 nH,1.1 nH,1.2 nH,1.3 nH,1.4 nH,1.5 nH,1.6 nH,"
              "1.7 nH,1.8 nH,1.9 nH,2 nH,2.1 nH,2.2 nH,2.3 nH,2.4 nH,2.5 nH,2.6 nH,2.7 nH,"
              "2.8 nH,2.9 nH,3 nH,3.1 nH,3.2 nH,3.3 nH,3.4 nH,3.5 nH,3.6 nH,3.7 nH,3.8 nH,"
              "3.9 nH,4 nH,4.1 nH,4.2 nH,4.3 nH,4.4 nH,4.5 nH,4.6 nH,4.7 nH,4.8 nH,4.9 nH,5 nH,"
              "5.1 nH,5.6 nH,6.2 nH,6.8 nH,7.5 nH,8.2 nH,9.1 nH,10 nH,11 nH,12 nH,13 nH,15 nH,"
              "16 nH,18 nH,20 nH,22 nH,24 nH,27 nH,30 nH,33 nH,36 nH,39 nH,43 nH,47 nH,51 nH,"
              "56 nH,62 nH,68 nH,75 nH,82 nH,91 nH,100 nH,110 nH,120 nH,130 nH,150 nH,160 nH,"
              "180 nH,200 nH,220 nH,240 nH,270 nH,300 nH,330 nH,360 nH,390 nH,430 nH,470nH"},
         },
         1000},
        {"coil03",
         "LQW15_coil",
         "Murata chip inductor LQW15 (size 1.0 x 0.5 mm)",
         16,
         "10 nH",
         "SMD0402",
         Family::MurataVariant,
         "LQW15AN_00",
         "specific type [LQW15AN_00, LQW15AN_10, LQW15AN_80]",
         {
             {"LQW15AN_00",
              "1.5 nH,1.6 nH,1.7 nH,1.8 nH,2.4 nH,2.5 nH,2.6 nH,2.7 nH,2.8 nH,2.9 nH,3.0 nH,"
              "3.1 nH,3.2 nH,3.9 nH,4.1 nH,4.3 nH,4.4 nH,4.5 nH,4.6 nH,4.7 nH,4.8 nH,4.9 nH,"
              "5.0 nH,5.1 nH,5.8 nH,6.2 nH,6.3 nH,6.4 nH,6.5 nH,6.6 nH,6.7 nH,6.8 nH,6.9 nH,"
              "7 nH,7.1 nH,7.2 nH,7.3 nH,7.5 nH,8.2 nH,8.6 nH,8.7 nH,8.8 nH,8.9 nH,9 nH,9.1 nH,"
              "9.2 nH,9.3 nH,9.4 nH,9.5 nH,9.6 nH,9.7 nH,9.8 nH,9.9 nH,10 nH,11 nH,12 nH,13 nH,"
              "15 nH,16 nH,18 nH,19 nH,20 nH,22 nH,23 nH,24 nH,27 nH,30 nH,33 nH,36 nH,39 nH,"
              "40 nH,43 nH,47 nH,51 nH,56 nH,62 nH,68 nH,72 nH,75 nH,82 nH,91 nH,100 nH,120 nH"},
             {"LQW15AN_10",
              "1.3 nH,1.4 nH,2.2 nH,2.3 nH,2.4 nH,3.3 nH,3.4 nH,3.5 nH,3.6 nH,3.8 nH,3.9 nH,"
              "4.0 nH,4.2 nH,4.7 nH,5.1 nH,5.2 nH,5.3 nH,5.4 nH,5.5 nH,5.6 nH,5.7 nH,5.9 nH,"
              "6.0 nH,6.1 nH,7.4 nH,7.6 nH,7.7 nH,7.8 nH,7.9 nH,8.0 nH,8.1 nH,8.3 nH,8.4 nH"},
             {"LQW15AN_80",
              "1.3 nH,1.5 nH,1.6 nH,1.7 nH,2.2 nH,2.3 nH,2.4 nH,2.5 nH,2.6 nH,2.7 nH,2.8 nH,"
              "2.9 nH,3.0 nH,3.3 nH,3.4 nH,3.5 nH,3.6 nH,3.7 nH,3.8 nH,3.9 nH,4.0 nH,4.1 nH,"
              "4.2 nH,4.3 nH,4.4 nH,4.5 nH,4.6 nH,4.7 nH,4.8 nH,4.9 nH,5.0 nH,5.1 nH,5.2 nH,"
              "5.3 nH,5.4 nH,5.5 nH,5.6 nH,5.7 nH,5.8 nH,5.9 nH,6.0 nH,6.1 nH,6.2 nH,6.3 nH,"
              "6.4 nH,6.5 nH,6.6 nH,6.7 nH,6.8 nH,6.9 nH,7.0 nH,7.1 nH,7.2 nH,7.3 nH,7.4 nH,"
              "7.5 nH,7.6 nH,7.7 nH,7.8 nH,7.9 nH,8.0 nH,8.1 nH,8.2 nH,8.3 nH,8.4 nH,8.5 nH,"
              "8.6 nH,8.7 nH,8.8 nH,8.9 nH,9.0 nH,9.1 nH,9.2 nH,9.3 nH,9.4 nH,9.5 nH,9.6 nH,"
              "9.7 nH,9.8 nH,9.9 nH,10 nH,11 nH,12 nH,13 nH,14 nH,15 nH,16 nH,17 nH,18 nH,"
              "19 nH,20 nH,21 nH,22 nH,23 nH,24 nH,25 nH,26 nH,27 nH,30 nH,33 nH,36 nH,39 nH,"
              "43 nH,47 nH,51 nH,53 nH,56 nH,68 nH,75 nH"},
         },
         1000},
        {"coil04",
         "LQP02_coil",
         "Murata chip inductor LQP02 (size 0.4x0.2 mm)",
         10,
         "10 nH",
         "SMD0603",
         Family::MurataVariant,
         "LQP02TN",
         "specific type [LQP02TN, LQP02TQ, LQP02HQ, LQP02HV]",
         {
             {"LQP02TN",
              "0.2 nH,0.3 nH,0.4 nH,0.5 nH,0.6 nH,0.7 nH,0.8 nH,0.9 nH,1.0 nH,1.1 nH,1.2 nH,"
              "1.3 nH,1.4 nH,1.5 nH,1.6 nH,1.7 nH,1.8 nH,1.9 nH,2.0 nH,2.1 nH,2.2 nH,2.3 nH,"
              "2.4 nH,2.5 nH,2.6 nH,2.7 nH,2.8 nH,2.9 nH,3.0 nH,3.1 nH,3.2 nH,3.3 nH,3.4 nH,"
              "3.5 nH,3.6 nH,3.7 nH,3.8 nH,3.9 nH,4.0 nH,4.1 nH,4.2 nH,4.3 nH,4.7 nH,5.1 nH,"
              "5.6 nH,6.2 nH,6.8 nH,7.5 nH,8.2 nH,9.1 nH,10 nH,11 nH,12 nH,13 nH,15 nH,16 nH,"
              "18 nH,20 nH,22 nH,24 nH,27 nH,30 nH,33 nH,36 nH,39 nH"},
             {"LQP02TQ",
              "0.2 nH,0.3 nH,0.4 nH,0.5 nH,0.6 nH,0.7 nH,0.8 nH,0.9 nH,1.0 nH,1.1 nH,1.2 nH,"
              "1.3 nH,1.4 nH,1.5 nH,1.6 nH,1.7 nH,1.8 nH,1.9 nH,2.0 nH,2.1 nH,2.2 nH,2.3 nH,"
              "2.4 nH,2.5 nH,2.6 nH,2.7 nH,2.8 nH,2.9 nH,3.0 nH,3.1 nH,3.2 nH,3.3 nH,3.4 nH,"
              "3.5 nH,3.6 nH,3.7 nH,3.8 nH,3.9 nH,4.0 nH,4.1 nH,4.2 nH,4.3 nH,4.7 nH,5.1 nH,"
              "5.6 nH,6.2 nH,6.8 nH,7.5 nH,8.2 nH,9.1 nH,10 nH,11 nH,12 nH,13 nH,15 nH,16 nH,"
              "18 nH,20 nH,22 nH"},
             {"LQP02HQ",
              "0.4 nH,0.5 nH,0.6 nH,0.7 nH,0.8 nH,0.9 nH,1.0 nH,1.1 nH,1.2 nH,1.3 nH,1.4 nH,"
              "1.5 nH,1.6 nH,1.7 nH,1.8 nH,1.9 nH,2.0 nH,2.1 nH,2.2 nH,2.3 nH,2.4 nH,2.5 nH,"
              "2.6 nH,2.7 nH,2.8 nH,2.9 nH,3.0 nH,3.1 nH,3.2 nH,3.3 nH,3.4 nH,3.5 nH,3.6 nH,"
              "3.7 nH,3.8 nH,3.9 nH,4.0 nH,4.1 nH,4.2 nH,4.3 nH,4.7 nH,5.1 nH,5.6 nH,6.2 nH,"
              "6.8 nH,7.5 nH,8.2 nH,9.1 nH,10 nH,11 nH,12 nH,13 nH,15 nH,16 nH,18 nH,20 nH,"
              "22 nH,24 nH,27 nH,30 nH,33 nH,36 nH,39 nH,43 nH,47 nH,51 nH,56 nH"},
             {"LQP02HV",
              "0.4 nH,0.5 nH,0.6 nH,0.7 nH,0.8 nH,0.9 nH,1.0 nH,1.1 nH,1.2 nH,1.3 nH,1.4 nH,"
              "1.5 nH,1.6 nH,1.7 nH,1.8 nH,1.9 nH,2.0 nH,2.1 nH,2.2 nH,2.3 nH,2.4 nH,2.5 nH,"
              "2.6 nH,2.7 nH,2.8 nH,2.9 nH,3.0 nH,3.1 nH,3.2 nH,3.3 nH,3.4 nH,3.5 nH,3.6 nH,"
              "3.7 nH,3.8 nH,3.9 nH,4.0 nH,4.1 nH,4.2 nH,4.3 nH,4.7 nH,5.1 nH,5.6 nH,6.2 nH,"
              "6.8 nH,7.5 nH,8.2 nH,9.1 nH,10 nH,11 nH,12 nH,13 nH,15 nH,16 nH,18 nH,20 nH,"
              "22 nH,24nH,27 nH"},
         },
         1000},
        {"coil05",
         "LQW21_coil",
         "Murata chip inductor LQW21 (size 2.0 x 1.2 mm)",
         5,
         "1 " MU "H",
         "SMD0805",
         Family::MurataSingle,
         nullptr,
         nullptr,
         {{nullptr, "470 nH,560 nH,680 nH,820 nH,1 " MU "H,1.2 " MU "H,1.5 " MU "H,1.8 " MU
                    "H,2.2 " MU "H"}},
         1},
        {"coil06",
         "coil06",
         "Coilcraft RF chip inductor 1206CS",
         3,
         "100 nH",
         "SMD1206",
         Family::Coilcraft,
         nullptr,
         nullptr,
         {{nullptr,
           "3.3 nH,6.8 nH,10 nH,12 nH,15 nH,18 nH,22 nH,27 nH,33 nH,39 nH,47 nH,56 nH,68 nH,"
           "82 nH,100 nH,120 nH,150 nH,180 nH,220 nH,270 nH,330 nH,390 nH,470 nH,560 nH,"
           "620 nH,680 nH,750 nH,820 nH,910 nH,1 " MU "H,1.2 " MU "H"}},
         2},
        {"coil07",
         "coil07",
         "Coilcraft RF chip inductor 1008HQ",
         3,
         "10 nH",
         "SMD1206",
         Family::Coilcraft,
         nullptr,
         nullptr,
         {{nullptr,
           "3 nH,4.1 nH,7.8 nH,10 nH,12 nH,18 nH,22 nH,33 nH,39 nH,47 nH,56 nH,68 nH,82 nH,"
           "100 nH"}},
         3},
        {"coil08",
         "coil08",
         "Coilcraft RF chip inductor 1008CS",
         3,
         "100 nH",
         "SMD1206",
         Family::Coilcraft,
         nullptr,
         nullptr,
         {{nullptr,
           "10 nH,12 nH,15 nH,18 nH,22 nH,27 nH,33 nH,39 nH,47 nH,56 nH,68 nH,82 nH,100 nH,"
           "120 nH,150 nH,180 nH,220 nH,270 nH,330 nH,390 nH,470 nH,560 nH,620 nH,680 nH,"
           "750 nH,820 nH,910 nH,1 " MU "H, 1.2 " MU "H,1.5 " MU "H,1.8 " MU "H,2.2 " MU "H,2.7 " MU
           "H,3.3 " MU "H,3.9 " MU "H,"
           "4.7 " MU "H,5.6 " MU "H,6.8 " MU "H,8.2 " MU "H"}},
         1},
    };
    return m;
}

// The symbol text after its .ID line, which differs between the families and is put in front by
// SymbolTexts. The whole text is compared, so the order of the arcs and the final newline count.
const char *const kMurataBody = ".PortSym -30 0 1 0\n.PortSym 30 0 2 180\n"
                                "Line -30 0 12 0 #000080 2 1\nLine 18 0 12 0 #000080 2 1\n"
                                "EArc -18 -6 12 12 0 2880 #000080 2 1\n"
                                "EArc -6 -6 12 12 0 2880 #000080 2 1\n"
                                "EArc 6 -6 12 12 0 2880 #000080 2 1\n";
// The Coilcraft symbols draw the arc at x = 6 before the one at x = -6.
const char *const kCoilcraftBody = ".PortSym -30 0 1 0\n.PortSym 30 0 2 180\n"
                                   "Line -30 0 12 0 #000080 2 1\nLine 18 0 12 0 #000080 2 1\n"
                                   "EArc -18 -6 12 12 0 2880 #000080 2 1\n"
                                   "EArc 6 -6 12 12 0 2880 #000080 2 1\n"
                                   "EArc -6 -6 12 12 0 2880 #000080 2 1\n";

// Cuts at each comma and keeps blanks, so one coil08 entry comes out with a leading blank, which
// strtod skips later. A list without a comma gives one entry.
std::vector<std::string> split(const std::string &list)
{
    std::vector<std::string> out;
    std::size_t start = 0;
    for (;;) {
        const std::size_t comma = list.find(',', start);
        // For the last entry `comma` is npos and the count stays huge; substr clips it to the end
        // of the text. "a,b" gives "a" from 0 with length 1, then "b" from 2.
        out.push_back(list.substr(start, comma - start));
        if (comma == std::string::npos)
            return out;
        start = comma + 1;
    }
}

// The messages list keys in nH while parseNumber returns henries: "2.2 uH" becomes 2.2e-6 and then
// 2200. Rounding noise of the two scalings doesn't show, because the result is printed with at
// most one decimal.
double nanohenry(const std::string &text)
{
    return parseNumber(text.c_str()) * 1e9;
}

// `fmt` must hold one conversion for a double; it isn't a literal here, so the compiler can't
// check it against the argument.
std::string format(const char *fmt, double v)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, fmt, v);
    return buf;
}

// The message for a value below the table: nearest = first key, then all keys.
std::string expectedMessage(const Member &m, const std::vector<std::string> &values)
{
    std::string s = (m.family == Family::MurataVariant)
                        ? "This inductance value doesn't exist. Nearest value is "
                        : "Inductance with this value doesn't exist. Nearest value is ";
    // The nearest value is printed with one decimal whatever headRows says: coil05 names "470.0
    // nH" here and then starts its list with "470.0, 560, 680". The line break and the four blanks
    // belong to the message.
    s += format("%1.1f", nanohenry(values[0])) + " nH.\n    Possible values in nH: ";
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i > 0)
            s += ", ";
        // The row index, not the size of the key, decides on the decimal: coil06 has headRows 2,
        // so 3.3 and 6.8 keep theirs and 10 is written without.
        s += format(int(i) < m.headRows ? "%1.1f" : "%1.0f", nanohenry(values[i]));
    }
    return s;
}

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// Member. Without it a failing test would show the parameter as raw bytes.
void PrintTo(const Member &m, std::ostream *os)
{
    *os << m.stem;
}

// Holds no state of its own; each TEST_P below runs once per member, so the eight members and four
// tests give 32 cases.
class CoilRecord : public ::testing::TestWithParam<Member>
{
};

TEST_P(CoilRecord, HeadFields)
{
    const Member &m = GetParam();
    const CompInfo &info = loadPlugin(m.stem).info();
    EXPECT_EQ(info.version, 0x2010);
    EXPECT_STREQ(info.name, m.name);
    EXPECT_STREQ(info.description, m.description);
    EXPECT_EQ(info.numPorts, 2);
    EXPECT_EQ(info.numNodes, m.nodes);
    EXPECT_EQ(info.reserved5, 0);
    EXPECT_EQ(info.reserved9, 0);
    EXPECT_EQ(info.reserved10, 0);
    for (const void *p : info.reserved15)
        EXPECT_EQ(p, nullptr);
    // There is no default: a new Family needs its own case here, or its property count and state
    // size go unchecked.
    switch (m.family) {
    case Family::MurataVariant:
        EXPECT_EQ(info.numProperties, 4);
        // Index into the property table: "type" is entry 1 after "L" at 0, as PropertyTable lists
        // them. The members without "type" carry -1.
        EXPECT_EQ(info.variantProperty, 1);
        EXPECT_EQ(info.stateSize, intptr_t(2 * sizeof(intptr_t))); // width, row
        break;
    case Family::MurataSingle:
        EXPECT_EQ(info.numProperties, 3);
        EXPECT_EQ(info.variantProperty, -1);
        EXPECT_EQ(info.stateSize, intptr_t(sizeof(intptr_t))); // row
        break;
    case Family::Coilcraft:
        EXPECT_EQ(info.numProperties, 4);
        EXPECT_EQ(info.variantProperty, -1);
        EXPECT_EQ(info.stateSize, 24); // R2, R1, Rf
        break;
    }
    // The symbol array lives inside the record, from word 20 on.
    EXPECT_EQ(static_cast<const void *>(info.symbols),
              static_cast<const void *>(reinterpret_cast<const void *const *>(&info) + 20));
    EXPECT_NE(info.calcModel, nullptr);
    EXPECT_NE(info.calcNoise, nullptr);
}

// Puts together the table the family should have and compares it entry by entry, so the order of
// the properties is fixed too.
TEST_P(CoilRecord, PropertyTable)
{
    const Member &m = GetParam();
    const CompInfo &info = loadPlugin(m.stem).info();
    struct Expected {
        const char *name, *def;
        intptr_t display;
        std::string description;
    };
    std::vector<Expected> want;
    const std::string murataMode = "behaviour for not existing inductance values [error, nearest]";
    switch (m.family) {
    case Family::MurataVariant:
        // The description of "L" is bare here because there is one list per type; the lists stand
        // in the ID lines of the symbols, where SymbolTexts checks them.
        want = {{"L", m.lDefault, 1, "inductance"},
                {"type", m.typeDefault, 1, m.typeDescription},
                {"mode", "error", 0, murataMode},
                {"Package", m.package, 0, "footprint for PCB layouter"}};
        break;
    case Family::MurataSingle:
        want = {{"L", m.lDefault, 1, std::string("inductance{") + m.variants[0].values + "}"},
                {"mode", "error", 0, murataMode},
                {"Package", m.package, 0, "footprint for PCB layouter"}};
        break;
    case Family::Coilcraft:
        // The degree sign and the C of "Temp" are separate literals, since C is a hex digit and
        // would otherwise be taken into the escape before it.
        want = {{"L", m.lDefault, 1, std::string("inductance{") + m.variants[0].values + "}"},
                {"Temp", "16.85", 0,
                 "device temperature in \xc2\xb0"
                 "C"},
                {"mode", "error", 0,
                 "behaviour for not existing inductance values [error, nearest, interpolate]"},
                {"Package", m.package, 0, "footprint for PCB layouter"}};
        break;
    }
    // Has to stop the test on a mismatch, as the loop below reads info.properties up to
    // want.size() and would run past a shorter table.
    ASSERT_EQ(info.numProperties, intptr_t(want.size()));
    for (std::size_t i = 0; i < want.size(); ++i) {
        SCOPED_TRACE(want[i].name);
        EXPECT_STREQ(info.properties[i].name, want[i].name);
        EXPECT_STREQ(info.properties[i].defaultValue, want[i].def);
        EXPECT_EQ(info.properties[i].display, want[i].display);
        EXPECT_EQ(std::string(info.properties[i].description), want[i].description);
    }
}

TEST_P(CoilRecord, SymbolTexts)
{
    const Member &m = GetParam();
    const Plugin &p = loadPlugin(m.stem);
    ASSERT_EQ(p.symbolCount(), int(m.variants.size()));
    for (std::size_t v = 0; v < m.variants.size(); ++v) {
        std::string want;
        switch (m.family) {
        case Family::MurataVariant:
            // The variants share one drawing, but each has its own list in the ID line. The
            // default 10 nH is written out and equals lDefault of the four variant members.
            want = std::string(".ID -20 5 L \"1=L=10 nH=inductance{") + m.variants[v].values +
                   "}\"\n" + kMurataBody;
            break;
        case Family::MurataSingle:
            want = std::string(".ID -20 5 L\n") + kMurataBody;
            break;
        case Family::Coilcraft:
            // This ID line has 14 in place of 5 and a blank before the newline, which is part of
            // the expected text.
            want = std::string(".ID -20 14 L \n") + kCoilcraftBody;
            break;
        }
        EXPECT_EQ(std::string(p.info().symbols[v]), want) << "symbol " << v;
    }
    // The options have to come out in the order of the symbols. The other families are left out
    // since their null type can't be turned into a std::string.
    if (m.family == Family::MurataVariant) {
        std::vector<std::string> types;
        for (const Variant &v : m.variants)
            types.push_back(v.type);
        EXPECT_EQ(p.variantOptions(), types);
    }
}

// Every listed value is a table key, and the table holds nothing else: the
// error message for a value below the table enumerates every row.
TEST_P(CoilRecord, ValueListsAreTheTableKeys)
{
    const Member &m = GetParam();
    const Plugin &p = loadPlugin(m.stem);
    for (const Variant &v : m.variants) {
        SCOPED_TRACE(v.type ? v.type : m.stem);
        const std::vector<std::string> values = split(v.values);
        Instance inst(p);
        if (v.type) {
            ASSERT_TRUE(inst.set("type", v.type));
        }
        // The "mode" property stays at its default "error", so a value without a row is reported;
        // with "nearest" it would quietly take a neighbouring row and this loop would prove
        // nothing. The instance is reused, so each build also has to leave the error list empty.
        for (const std::string &value : values) {
            ASSERT_TRUE(inst.set("L", value));
            const auto elements = build(inst);
            EXPECT_TRUE(inst.errors().empty()) << value;
            EXPECT_FALSE(elements.empty()) << value;
        }
        // Lies below each table: the smallest key of all members is 0.1 nH, in LQP03TG. A new
        // table that reaches down to 0.01 nH needs a lower value here.
        ASSERT_TRUE(inst.set("L", "0.01 nH"));
        EXPECT_TRUE(build(inst).empty());
        ASSERT_EQ(inst.errors().size(), 1u);
        EXPECT_EQ(inst.errors()[0], expectedMessage(m, values));
    }
}

// The stem becomes the last part of the test name, as in Members/CoilRecord.HeadFields/coil01.
// GoogleTest wants these names unique and made of letters, digits and underscores, so two members
// can't share a stem.
INSTANTIATE_TEST_SUITE_P(Members, CoilRecord, ::testing::ValuesIn(members()),
                         [](const auto &info) { return std::string(info.param.stem); });

} // namespace
