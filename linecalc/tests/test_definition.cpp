// The cross-section definition language: line rules, error texts, variables,
// polygon closing and orientation, and the consistency checks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include <sys/resource.h>

#include "arbitraryline.h"
#include "headlessrowview.h"

namespace {

// Feeds short definition texts to ArbitraryLine::parseDefinition and compares both the returned
// text and the fields it leaves in the line. An empty return means success, anything else is the
// message for the user. Each test gets a fresh view and line, but parses many texts with that one
// line, so the cases also depend on every parse clearing what the previous one left. The view is
// declared before the line because the line is built with its address. The tests without this
// fixture call the static area function and the expression evaluator directly.
struct Definition : ::testing::Test {
    HeadlessRowView view;
    ArbitraryLine line{&view};

    // With drawOnly set, the checks for signal metal, ground metal and overlap are skipped. Tests
    // of a single rule use it so that a definition with one polygon, or with polygons on top of
    // each other, still parses.
    QString parse(const QString &text, bool drawOnly = false) { return line.parseDefinition(text, drawOnly); }
};

// A valid microstrip-like body that the rule tests put lines in front of.
const QString body = "air: 1 0 azure -10/1 11/1 11/11 -10/11\n"
                     "conductor: signal 1e-8 red 0/1 1/1\n"
                     "substrate: 9.6 1e-3 gray -10/0 11/0 11/1 -10/1\n"
                     "ground: gnd 1e-8 orange -10/0 11/0\n";

TEST_F(Definition, DefaultTextGivesTheDocumentedPolygons)
{
    // ASSERT rather than EXPECT, because the lines below index into the polygon list and would
    // read past its end after a failed parse.
    ASSERT_EQ(parse(ArbitraryLine::defaultDefinition()), QString());
    ASSERT_EQ(line.polygons.size(), 4);
    EXPECT_EQ(line.polygons[0].name, "air");
    EXPECT_EQ(line.polygons[1].name, "conductor");
    EXPECT_EQ(line.polygons[2].name, "substrate");
    EXPECT_EQ(line.polygons[3].name, "ground");
    EXPECT_DOUBLE_EQ(line.unitFactor, 0.001);
    // The element size is a fraction of the drawing, not a length of its own: 0.105 is 0.005 times
    // 21, the width from x = -10 to x = 11.
    EXPECT_DOUBLE_EQ(line.elementSize, 0.105);
    // The rectangle stays in the units of the text. The factor 0.001 is kept beside it in
    // unitFactor and is not multiplied into the coordinates.
    EXPECT_EQ(line.boundingRect, QRectF(QPointF(-10, 0), QPointF(11, 11)));
    EXPECT_EQ(line.meshMinCount, 10);
    EXPECT_TRUE(line.hasGround);
    EXPECT_FALSE(line.isDifferential);
    EXPECT_DOUBLE_EQ(line.rho, 1e-8);

    // Regions closed and counter-clockwise, conductors open two-point lines.
    for (int i : {0, 2}) {
        const QPolygonF &p = line.polygons[i].points;
        // Four corners are given in the text, and the fifth point is the first one repeated to
        // close the outline.
        EXPECT_EQ(p.size(), 5);
        EXPECT_EQ(p.first(), p.last());
        EXPECT_LT(ArbitraryLine::polygonArea(p), 0);
        EXPECT_GT(line.polygons[i].permittivity, 0);
    }
    EXPECT_EQ(line.polygons[1].points, QPolygonF({QPointF(0, 1), QPointF(1, 1)}));
    // The permittivity field also carries the kind of polygon: a dielectric holds its number
    // there, a conductor one of the constants signal, negSignal or ground.
    EXPECT_EQ(line.polygons[1].permittivity, CrossSectionPolygon::signal);
    EXPECT_EQ(line.polygons[3].permittivity, CrossSectionPolygon::ground);
    EXPECT_EQ(line.polygons[0].color, QColor("azure"));
    EXPECT_DOUBLE_EQ(line.polygons[2].lossValue, 1e-3);
    EXPECT_TRUE(line.polygons[0].edgeType.isEmpty());
}

TEST_F(Definition, ErrorTexts)
{
    // The messages are compared in full, so blanks and line breaks count. A line is quoted after
    // its tabs have become single blanks and its comment has been cut off. A polygon with a single
    // point is a syntax error. A bad coordinate is shown after its variables are replaced, so with
    // @a=1x the message names 1x and not a.
    const struct {
        const char *text;
        const char *error;
    } cases[] = {
        {"unit MM\n", "Unknown unit:\nMM"},
        {"unit furlong % long\n", "Unknown unit:\nfurlong"},
        {"air: 1 0 azure\n", "Syntax error in:\nair: 1 0 azure"},
        {"air 1 0 azure 0/0 1/0 1/1\n", "Syntax error in:\nair 1 0 azure 0/0 1/0 1/1"},
        {"air:\t1\t0 azure 0/0\n", "Syntax error in:\nair: 1 0 azure 0/0"},
        {"block: 0 0 gray 0/0 1/0 1/1\n", "Relative permittivity must be greater than zero, but is:\n0"},
        {"block: -3 0 gray 0/0 1/0 1/1\n", "Relative permittivity must be greater than zero, but is:\n-3"},
        {"block: x 0 gray 0/0 1/0 1/1\n", "Relative permittivity must be greater than zero, but is:\nx"},
        {"block: 2 0 gray 0/0 1/zz 1/1\n", "Wrong number or variable in polygon \"block\": zz"},
        {"@a=1x\nblock: 2 0 gray 0/0 a/1 1/1\n", "Wrong number or variable in polygon \"block\": 1x"},
        {"block: 2 0 gray 0/0 1/inf 1/1\n", "Wrong number or variable in polygon \"block\": inf"},
        {"block: 2 0 gray 0/0 nan/1 1/1\n", "Wrong number or variable in polygon \"block\": nan"},
        // Far beyond anything the overlap check can clip.
        {"block: 2 0 gray 0/0 1e300/0 1e300/1e300\n", "Wrong number or variable in polygon \"block\": 1e300"},
        {"air: 1 0 azure 0/0 1/0 1/1\nground: gnd 0 orange 0/0 1/0\n", "Signal metal missing."},
        {"air: 1 0 azure 0/0 1/0 1/1\nstrip: signal 0 red 0/0 1/0\n", "Ground metal missing."},
        {"a: 1 0 azure 0/0 2/0 2/2 0/2\nb: 2 0 gray 1/1 3/1 3/3 1/3\nc: 3 0 gray 5/5 6/5 6/6\n"
         "s: signal 0 red 0/0 1/0\ng: gnd 0 orange 0/2 1/2\n",
         "Polygons \"b\" and \"a\" intersect."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parse(QString::fromUtf8(c.text)), QString::fromUtf8(c.error));
        // A rejected definition must not leave the line marked as differential.
        EXPECT_FALSE(line.isDifferential);
    }
}

TEST_F(Definition, ErrorsStopAtOnceAndKeepThePolygonsReadSoFar)
{
    // The fault is in the second point of the second polygon. The third polygon is valid, so its
    // absence afterwards shows that reading stopped and did not just skip the bad line.
    const QString text = "first: 2 0 gray 0/0 1/0 1/1\nsecond: 2 0 gray 0/0 bad/0 1/1\nthird: 2 0 gray 5/5 6/5 6/6\n";
    EXPECT_EQ(parse(text), "Wrong number or variable in polygon \"second\": bad");
    ASSERT_EQ(line.polygons.size(), 2);
    EXPECT_EQ(line.polygons[1].name, "second");
    EXPECT_EQ(line.polygons[1].points.size(), 1); // the points before the bad one

    // A new parse replaces everything of the previous one.
    EXPECT_EQ(parse(ArbitraryLine::defaultDefinition()), QString());
    // Four and not six: the two polygons left by the failed parse are gone.
    EXPECT_EQ(line.polygons.size(), 4);
}

TEST_F(Definition, UnitWords)
{
    const struct {
        const char *line;
        double factor;
    } cases[] = {{"", 1.0},          {"unit m\n", 1.0},      {"unit cm\n", 0.01},   {"unit mm\n", 0.001},
                 {"unit \u00b5m\n", 1e-6}, {"unit um\n", 1e-6}, {"unit nm\n", 1e-9}, {"unit inch\n", 0.0254},
                 {"unit mil\n", 2.54e-5}, {"  unit   cm   % comment\n", 0.01},
                 // The Greek mu reads as micro, as everywhere in the suite.
                 {"unit \u03bcm\n", 1e-6}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.line);
        ASSERT_EQ(parse(QString::fromUtf8(c.line) + body), QString());
        EXPECT_DOUBLE_EQ(line.unitFactor, c.factor);
    }
}

TEST_F(Definition, MeshAndRoughnessLines)
{
    ASSERT_EQ(parse("mesh 2 0.01\n" + body), QString());
    // The count has a lower limit: 2 is raised to 4, while 25 and 12 further down are taken as
    // typed.
    EXPECT_EQ(line.meshMinCount, 4);
    EXPECT_DOUBLE_EQ(line.elementSize, 0.01 * 21);

    ASSERT_EQ(parse("mesh 25 0.002\n" + body), QString());
    EXPECT_EQ(line.meshMinCount, 25);
    EXPECT_DOUBLE_EQ(line.elementSize, 0.002 * 21);

    ASSERT_EQ(parse("mesh 12\n" + body), QString()); // no relative size: 0
    EXPECT_EQ(line.meshMinCount, 12);
    EXPECT_EQ(line.elementSize, 0);

    // A known text is put in the roughness row first, so that a parse that wrote to the row would
    // show up as a changed text.
    view.parameters[rows::roughness].text = "0.1";
    ASSERT_EQ(parse("roughness 2e-6\n" + body), QString());
    EXPECT_DOUBLE_EQ(line.roughness, 2e-6);
    EXPECT_DOUBLE_EQ(line.definitionRoughness, 2e-6);
    EXPECT_EQ(view.parameters[rows::roughness].text, "0.1"); // the other types' row is not written

    ASSERT_EQ(parse(body), QString()); // every parse starts from roughness 0
    EXPECT_EQ(line.roughness, 0);
    EXPECT_EQ(line.definitionRoughness, 0);
    EXPECT_EQ(view.parameters[rows::roughness].text, "0.1");
}

TEST_F(Definition, KindWords)
{
    // The words need not match in full: gold counts as ground just as gnd does, and sig as signal.
    // posSignal gives the same kind as signal, so a pair is recognised by its negSignal partner.
    // Anything numeric is a permittivity, also below 1.
    const struct {
        const char *word;
        double kind;
    } cases[] = {{"gnd", CrossSectionPolygon::ground},       {"Gnd", CrossSectionPolygon::ground},
                 {"gold", CrossSectionPolygon::ground},      {"signal", CrossSectionPolygon::signal},
                 {"Signal", CrossSectionPolygon::signal},    {"sig", CrossSectionPolygon::signal},
                 {"posSignal", CrossSectionPolygon::signal}, {"negSignal", CrossSectionPolygon::negSignal},
                 {"negative", CrossSectionPolygon::negSignal}, {"2.5", 2.5},
                 {"0.5", 0.5}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.word);
        // One polygon alone lacks either signal or ground metal, so this parses only in drawing
        // mode.
        ASSERT_EQ(parse(QString("x: %1 3e-8 red 0/0 1/0\n").arg(c.word), true), QString());
        ASSERT_EQ(line.polygons.size(), 1);
        EXPECT_EQ(line.polygons[0].permittivity, c.kind);
        EXPECT_EQ(line.hasGround, c.kind == CrossSectionPolygon::ground);
        // The second number depends on the kind. A dielectric keeps it as its loss value, while
        // that of the ground metal arrives in line.rho, here 3e-8.
        if (c.kind == CrossSectionPolygon::ground) {
            EXPECT_DOUBLE_EQ(line.rho, 3e-8);
        }
    }
}

TEST_F(Definition, ColourWords)
{
    ASSERT_EQ(parse("a: 1 0 #00ff80 0/0 1/0\nb: 1 0 lightgray 0/0 1/0\nc: 1 0 nosuchcolour 0/0 1/0\n", true), QString());
    EXPECT_EQ(line.polygons[0].color, QColor(0, 255, 128));
    EXPECT_EQ(line.polygons[1].color, QColor(211, 211, 211)); // the SVG colour name
    EXPECT_FALSE(line.polygons[2].color.isValid()); // not an error
}

TEST_F(Definition, SignalGroundAndDifferentialChecks)
{
    // The metals lie on the lower and upper edge of the air block, y = 0 and y = 5. They touch it
    // without overlapping, so the results below depend on the metals alone.
    const QString air = "air: 1 0 azure -5/0 5/0 5/5 -5/5\n";
    const QString pos = "p: posSignal 0 red -2/0 -1/0\n", neg = "n: negSignal 0 red 1/0 2/0\n";
    const QString gnd = "g: gnd 0 orange -5/5 5/5\n";

    EXPECT_EQ(parse(air + pos + neg + gnd), QString());
    EXPECT_TRUE(line.isDifferential);
    EXPECT_TRUE(line.hasGround);

    // Without ground metal the negative conductor serves as the return path. The definition is
    // accepted, but as a single-mode line and not as a differential one.
    EXPECT_EQ(parse(air + pos + neg), QString()); // two-wire line without ground
    EXPECT_FALSE(line.isDifferential);
    EXPECT_FALSE(line.hasGround);

    // A negative conductor does not count as the signal, even with ground present.
    EXPECT_EQ(parse(air + neg + gnd), "Signal metal missing.");
    EXPECT_EQ(parse(air + pos), "Ground metal missing.");

    // Painting needs none of the checks.
    EXPECT_EQ(parse(air, true), QString());
    EXPECT_EQ(parse("a: 1 0 azure 0/0 2/0 2/2\nb: 1 0 azure 0/0 2/0 2/2\n", true), QString());
}

// Values no cross section can have are refused with the line's value (NaN and negative
// mesh values meshed silently with the minimum count: Z0 89.5 instead of 71.6 ohm).
TEST_F(Definition, MeaninglessValuesAreRefused)
{
    const QString mesh = "Wrong mesh line (a whole minimum count and a relative element size of at least zero "
                         "are needed):\n";
    const struct {
        QString text, error;
    } cases[] = {
        {"mesh nan nan\n" + body, mesh + "mesh nan nan"},
        {"mesh -10 -1\n" + body, mesh + "mesh -10 -1"},
        {"mesh 10 -0.01\n" + body, mesh + "mesh 10 -0.01"},
        {"mesh 10 inf\n" + body, mesh + "mesh 10 inf"},
        {"mesh ten 0.01\n" + body, mesh + "mesh ten 0.01"},
        {"roughness nan\n" + body, "Roughness must be a number of at least zero, but is:\nnan"},
        {"roughness -1e-6\n" + body, "Roughness must be a number of at least zero, but is:\n-1e-6"},
        {"roughness rough\n" + body, "Roughness must be a number of at least zero, but is:\nrough"},
        {"s: signal -1e-8 red 0/1 1/1\n" + body, "Resistivity must be a number of at least zero, but is:\n-1e-8"},
        {"g: gnd nan red 0/1 1/1\n" + body, "Resistivity must be a number of at least zero, but is:\nnan"},
        {"b: 4 -1e-3 gray 20/0 21/0 21/1\n" + body, "Loss tangent must be a number of at least zero, but is:\n-1e-3"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(parse(c.text), c.error) << c.text.toStdString();
        EXPECT_EQ(parse(c.text, true), c.error) << "drawOnly: " << c.text.toStdString();
    }
    // Zero is a value: a perfect conductor, a smooth surface, a lossless block.
    EXPECT_EQ(parse("mesh 10 0\nroughness 0\ns2: signal 0 red 3/1 4/1\n" + body), QString());
}

// The element limit applies while reading: a definition that needs more elements than the
// mesher accepts stops there, before the pairwise overlap check and the mesher (8,000
// strips took 6 s, 100,000 minutes). The bound is a lower one: what it lets through, the
// mesher counts.
TEST_F(Definition, ElementLimitStopsTheParse)
{
    QString strips = "air: 1 0 azure 0/1 24000/1 24000/20 0/20\nsub: 4 0 gray 0/0 24000/0 24000/1 0/1\n"
                     "gnd: gnd 1e-8 orange 0/0 24000/0\n";
    for (int i = 0; i < 8000; ++i)
        strips += QString("s%1: signal 1e-8 red %2/1 %3/1\n").arg(i).arg(3 * i + 1).arg(3 * i + 2);
    const QString error = parse(strips);
    EXPECT_TRUE(error.startsWith("The definition would need more than 40000 mesh elements")) << error.toStdString();
    // Each strip's two ends split an edge, 6 elements or more per edge: the reading stops
    // with the strip that passes 40,000, not after the last of them.
    EXPECT_LE(line.polygons.size(), 3 + 40000 / 12 + 1);
    EXPECT_GE(line.polygons.size(), 3 + 40000 / 12 - 5);

    // Conductors read before the blocks they lie on are counted at the end.
    QString late;
    for (int i = 0; i < 8000; ++i)
        late += QString("s%1: signal 1e-8 red %2/1 %3/1\n").arg(i).arg(3 * i + 1).arg(3 * i + 2);
    late += "air: 1 0 azure 0/1 24000/1 24000/20 0/20\nsub: 4 0 gray 0/0 24000/0 24000/1 0/1\n"
            "gnd: gnd 1e-8 orange 0/0 24000/0\n";
    EXPECT_TRUE(parse(late).startsWith("The definition would need more than 40000 mesh elements"));
    // The minimum count of the mesh line raises the bound.
    EXPECT_EQ(parse("mesh 5000 0.01\n" + body),
              "The definition would need more than 40000 mesh elements (at least 5002 per edge of a dielectric "
              "block); use fewer edges or a smaller minimum count in the mesh line.");

    // Below the bound the parse goes on, and the mesher's exact count decides.
    QString fewer = "air: 1 0 azure 0/1 3000/1 3000/20 0/20\nsub: 4 0 gray 0/0 3000/0 3000/1 0/1\n"
                    "gnd: gnd 1e-8 orange 0/0 3000/0\n";
    for (int i = 0; i < 1000; ++i)
        fewer += QString("s%1: signal 1e-8 red %2/1 %3/1\n").arg(i).arg(3 * i + 1).arg(3 * i + 2);
    ASSERT_EQ(parse(fewer), QString());
    EXPECT_EQ(line.polygons.size(), 1003);
    line.buildMesh();
    EXPECT_TRUE(line.calculationError.contains("40000")) << line.calculationError.toStdString();
}

TEST_F(Definition, OverlapCheck)
{
    const QString metal = "s: signal 0 red 0/2 1/2\ng: gnd 0 orange 0/0 1/0\n";
    // Blocks that only share an edge or a corner do not intersect.
    EXPECT_EQ(parse("a: 1 0 azure 0/0 4/0 4/2 0/2\nb: 2 0 gray 0/2 4/2 4/4 0/4\nc: 3 0 gray 4/4 6/4 6/6 4/6\n" + metal),
              QString());
    // The later polygon is named first; the first offending pair ends the check.
    EXPECT_EQ(parse("a: 1 0 azure 0/0 4/0 4/4 0/4\nb: 2 0 gray 10/0 14/0 14/4 10/4\n"
                    "c: 3 0 gray 3/3 11/3 11/5 3/5\n" + metal),
              "Polygons \"c\" and \"b\" intersect.");
    // A conductor region lying inside a dielectric block overlaps it.
    EXPECT_EQ(parse("a: 1 0 azure 0/0 4/0 4/4 0/4\nwire: signal 0 red 1/1 2/1 2/2 1/2\ng: gnd 0 orange 0/0 4/0\n"),
              "Polygons \"wire\" and \"a\" intersect.");
    // Only pairs whose boxes share an area are tried, still the later polygon first: with
    // three overlapping pairs, the one of the last polygon with its latest partner is named.
    EXPECT_EQ(parse("a: 1 0 azure 0/0 4/0 4/4 0/4\nb: 2 0 gray 20/0 24/0 24/4 20/4\n"
                    "c: 3 0 gray 21/1 22/1 22/2 21/2\nd: 3 0 gray 1/1 23/1 23/3 1/3\n" + metal),
              "Polygons \"d\" and \"c\" intersect.");
}

TEST_F(Definition, PolygonsAreClosedAndCounterClockwise)
{
    // The three outlines differ in what has to be done: cw is open and must be closed and
    // reversed, ccw is already in final form, and tri is closed but runs clockwise.
    ASSERT_EQ(parse("cw: 1 0 red 0/0 0/1 1/1 1/0\n"
                    "ccw: 1 0 red 0/0 1/0 1/1 0/1 0/0\n"
                    "tri: 1 0 red 0/0 1/1 1/0 0/0\n",
                    true),
              QString());
    for (const CrossSectionPolygon &p : line.polygons) {
        SCOPED_TRACE(p.name.toStdString());
        EXPECT_EQ(p.points.first(), p.points.last());
        EXPECT_LT(ArbitraryLine::polygonArea(p.points), 0);
    }
    EXPECT_EQ(line.polygons[0].points.size(), 5); // closing point appended
    EXPECT_EQ(line.polygons[1].points.size(), 5); // already closed
    // Reversed, the clockwise input runs 0/0, 1/0, 1/1, 0/1, 0/0.
    EXPECT_EQ(line.polygons[0].points, QPolygonF({QPointF(0, 0), QPointF(1, 0), QPointF(1, 1), QPointF(0, 1),
                                                  QPointF(0, 0)}));
}

TEST(PolygonArea, SumWithoutClosingTerm)
{
    // Each edge adds its signed run in x times its height. Here only the top edge counts, from x =
    // 2 back to 0 at y = 3, which gives -6; the others are vertical or lie at height 0.
    // Counter-clockwise is therefore negative, the sign the parser's orientation rule relies on.
    const QPolygonF ccw({QPointF(0, 0), QPointF(2, 0), QPointF(2, 3), QPointF(0, 3), QPointF(0, 0)});
    EXPECT_DOUBLE_EQ(ArbitraryLine::polygonArea(ccw), -6);
    QPolygonF cw(ccw);
    std::reverse(cw.begin(), cw.end());
    EXPECT_DOUBLE_EQ(ArbitraryLine::polygonArea(cw), 6);
    // An open polygon is summed over its given edges only.
    EXPECT_DOUBLE_EQ(ArbitraryLine::polygonArea(QPolygonF({QPointF(0, 1), QPointF(2, 1)})), 2);
    EXPECT_EQ(ArbitraryLine::polygonArea(QPolygonF()), 0);
}

TEST(Expression, SumsOfNumbers)
{
    const QStringList none;
    // A sign directly after an operator belongs to the number, so -2--3 is -2 + 3 = 1. The minus
    // in 3-1e-1 is part of the exponent, which gives 3 - 0.1 = 2.9. An empty text is 0 and not an
    // error.
    const struct {
        const char *text;
        double value;
    } cases[] = {{"", 0},          {"2", 2},         {"1.5+0.5", 2},  {"3-1e-1", 2.9},  {"-2--3", 1},
                 {"1+-2", -1},     {"1e3", 1000},    {".5", 0.5},     {"1-2-3+4", 0},   {"+4", 4}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_DOUBLE_EQ(crosssection::evaluateExpression(c.text, none, none), c.value);
    }
    // Failure is reported as NaN. Sums and differences are the only arithmetic; a leading sign is
    // fine, but a trailing one or an unfinished exponent is not.
    for (const char *bad : {"x", "1+", "2*3", "1/2", "--", "1e"})
        EXPECT_TRUE(std::isnan(crosssection::evaluateExpression(bad, none, none))) << bad;
}

TEST_F(Definition, VariablesLongestNameFirst)
{
    ASSERT_EQ(parse("@w = 1\n@wide=5\n@d=-2\n@ww=w+w\nx: 1 0 red wide/w -d/d\ny: 1 0 red ww/0 0/0\n", true), QString());
    // Names are sorted by length, longest first, and among equal lengths the later definition
    // leads, so d stands before w. The values keep their text unexpanded, as w+w shows; they are
    // worked out when a coordinate is evaluated.
    EXPECT_EQ(line.variableNames, QStringList({"wide", "ww", "d", "w"}));
    EXPECT_EQ(line.variableValues, QStringList({"5", "w+w", "-2", "1"}));
    ASSERT_EQ(line.polygons.size(), 2);
    // This reference points into the line's polygon list, which the next parse replaces, so it
    // must not be used beyond that point.
    const QPolygonF &p = line.polygons[0].points;
    EXPECT_EQ(p[0], QPointF(5, 1));  // "wide" is not read as "w" + "ide"
    EXPECT_EQ(p[1], QPointF(2, -2)); // minus a negative value
    EXPECT_EQ(line.polygons[1].points[0], QPointF(2, 0)); // a value may use shorter names
    EXPECT_DOUBLE_EQ(line.evaluateExpression("wide-w"), 4);

    // Equal lengths: the later definition comes first and wins.
    ASSERT_EQ(parse("@a=1\n@b=2\n@a=3\nx: 1 0 red a/b 0/0\n", true), QString());
    // A repeated name is not merged: both entries stay in the list, and the first one found, a =
    // 3, replaces every a in the coordinate.
    EXPECT_EQ(line.variableNames, QStringList({"a", "b", "a"}));
    EXPECT_EQ(line.polygons[0].points[0], QPointF(3, 2));

    // Variables are reset by the next parse.
    ASSERT_EQ(parse(body), QString());
    EXPECT_TRUE(line.variableNames.isEmpty());
}

TEST_F(Definition, RunawayVariableChainIsAnErrorNotAHang)
{
    // Every level multiplies the text by ten; eleven levels would be 10^11 characters.
    QString text = "@a=1\n";
    const QString letters = "abcdefghijkl";
    // The first round writes @b= followed by ten a, the next @c= followed by ten b, and so on up
    // to l. As later names of equal length are replaced first, l turns into k, k into j, and each
    // level really is expanded.
    for (int i = 1; i < letters.size(); ++i)
        text += "@" + letters.mid(i, 1) + "=" + QString(10, letters[i - 1]) + "\n";
    text += "x: 1 0 red l/0 1/0 1/1\n";
    const QString error = parse(text, true);
    EXPECT_TRUE(error.startsWith("Wrong number or variable in polygon \"x\": ")) << error.toStdString();
    // The message must quote only a shortened piece of the expanded text, or it would grow with
    // the expansion.
    EXPECT_LT(error.size(), 200);
}

// One replacement of a long value into a long coordinate: the size is checked before it,
// so no gigabytes are asked for. Run in a child with 1 GB more address space, where the
// replacement (9000 x 200000 characters, 3.6 GB) would throw std::bad_alloc and abort.
TEST(Expression, ExpansionSizeIsCheckedBeforeReplacing)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "address sanitizer: no address-space limit possible";
#else
    // The lambda runs in the child process that EXPECT_EXIT starts, so the lowered limit and the
    // call to exit do not touch the test program itself.
    auto expand = [] {
        // What the process maps already (libraries, thread buffers) plus 1 GB.
        long pages = 0;
        // The first number in statm is the total mapped size in pages. If it cannot be read, pages
        // stays 0 and the limit is simply 1 GB.
        if (FILE *f = std::fopen("/proc/self/statm", "r")) {
            if (std::fscanf(f, "%ld", &pages) != 1)
                pages = 0;
            std::fclose(f);
        }
        const rlim_t bytes = rlim_t(pages) * 4096 + (rlim_t(1) << 30);
        const rlimit limit{bytes, bytes};
        setrlimit(RLIMIT_AS, &limit);
        QString shown;
        const double v = crosssection::evaluateExpression(QString(9000, 'a'), {"a"}, {QString(200000, 'a')}, &shown);
        // Exit code 0 needs both a NaN result and a shortened text. An abort in the replacement
        // ends the child differently and fails the test too.
        std::exit(std::isnan(v) && shown.size() < 100 ? 0 : 1);
    };
    EXPECT_EXIT(expand(), ::testing::ExitedWithCode(0), "");
#endif
}

TEST_F(Definition, CommentsBlanksAndTabs)
{
    ASSERT_EQ(parse("% only a comment\n\n   \t \nair:\t1\t0\tazure\t-10/1 11/1 11/11 -10/11 % trailing\n"
                    "conductor: signal 1e-8 red 0/1 1/1\n"
                    "substrate:  9.6   1e-3  gray  -10/0   11/0 11/1 -10/1\n"
                    "ground: gnd 1e-8 orange -10/0 11/0\r\n"),
              QString());
    // The comment line, the empty line and the line of blanks add no polygon.
    ASSERT_EQ(line.polygons.size(), 4);
    EXPECT_EQ(line.polygons[2].points.size(), 5);
    EXPECT_EQ(line.polygons[3].points.last(), QPointF(11, 0)); // the carriage return is a blank
}

} // namespace
