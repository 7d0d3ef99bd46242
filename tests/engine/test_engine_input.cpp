// How the engine reads its input (strict values, defaults, refusals, the
// climate records) and how it writes the budget file.

#include "engine_fixture.h"

#include "input/field_reader.h"
#include "input/model_input.h"
#include "processes/air_properties.h"
#include "run/budget_file.h"

#include "budget/engine_output.h"
#include "common/file_io.h"
#include "data/climate_rows.h"

#include <QtTest>

#include <cmath>
#include <functional>

using namespace quilvan;

namespace {

using R = BudgetQuantity;

std::string Fixture(const char* name)
{
    return std::string(QUILVAN_TEST_DATA) + "/engine/" + name;
}

// Takes the code with its letter, such as "W402". The search includes the word before and the
// colon after, so the same characters inside another warning's message do not count as a match.
bool HasWarning(const Diagnostics& diagnostics, const std::string& code)
{
    for (const auto& line : diagnostics.Warnings())
        if (line.find("warning " + code + ":") != std::string::npos)
            return true;
    return false;
}

QString AllWarnings(const Diagnostics& diagnostics)
{
    QString text;
    for (const auto& line : diagnostics.Warnings())
        text += QString::fromStdString(line) + "\n";
    return text;
}

// One faulty edit to an otherwise valid LoamCase(4), with the exact refusal it must cause. Because
// the base case is valid, the expected code can only come from the edit.
struct Refusal {
    const char* name;
    std::function<void(InputDataSet&)> change;
    // The hundreds digit is the engine's exit value: refusedValues expects exit 3 for code 302 and
    // exit 2 for code 201.
    int code;
    const char* message;
};

const std::vector<Refusal>& Refusals()
{
    static const std::vector<Refusal> refusals = {
        {"porosity above 1", [](InputDataSet& d) { d.Porosity[1] = "1.45"; }, 302,
         "layer 2 Porosity \"1.45\": must be in (0, 1)"},
        {"negative thickness", [](InputDataSet& d) { d.LayerThickness[2] = "-5"; }, 301,
         "layer 3 LayerThickness \"-5\": must be in (0, 10000] cm"},
        {"missing thickness", [](InputDataSet& d) { d.LayerThickness[0] = "N/A"; }, 301,
         "layer 1 LayerThickness missing: every layer needs its thickness in (0, 10000] cm"},
        {"no layers", [](InputDataSet& d) { d.SoilLayerCount = "0"; }, 201,
         "SoilLayerCount \"0\": must be in 1..5"},
        {"layer count missing", [](InputDataSet& d) { d.SoilLayerCount = "N/A"; }, 201,
         "SoilLayerCount missing: the number of soil layers (1..5) is required"},
        {"layer count in hexadecimal", [](InputDataSet& d) { d.SoilLayerCount = "0x3"; }, 201,
         "SoilLayerCount \"0x3\" is no number: the number of soil layers (1..5) is required"},
        {"residual at porosity", [](InputDataSet& d) { d.ResidualWater = "0.45"; }, 303,
         "ResidualWater \"0.45\": must be in [0, 0.45)"},
        {"negative conductivity", [](InputDataSet& d) { d.SatConductivity[3] = "-1"; }, 306,
         "layer 4 SatConductivity \"-1\": must be in [0, 100000] cm/d"},
        {"negative initial water", [](InputDataSet& d) { d.InitialWater[0] = "-0.5"; }, 305,
         "layer 1 InitialWater \"-0.5\": must be in [0, 4.5] cm"},
        {"exponent 0", [](InputDataSet& d) { d.UnsatConductivityExponent = "0"; }, 307,
         "UnsatConductivityExponent \"0\": must be in (0, 50]"},
        {"steep slope", [](InputDataSet& d) { d.Slope = "95"; }, 311,
         "Slope \"95\": must be in [0, 89] degrees"},
        {"latitude", [](InputDataSet& d) { d.Latitude = "-91"; }, 312,
         "Latitude \"-91\": must be in [-90, 90] degrees"},
        {"air pressure in kPa", [](InputDataSet& d) { d.AirPressure = "101.3"; }, 313,
         "AirPressure \"101.3\": must be in [0.3, 1.1] bar"},
        {"specific heat in J", [](InputDataSet& d) { d.AirSpecificHeat = "1013"; }, 314,
         "AirSpecificHeat \"1013\": must be in [0.1, 0.5] cal/(g K)"},
        {"leaf length 0", [](InputDataSet& d) { d.LeafLength = "0"; }, 315,
         "LeafLength \"0\": must be in (0, 100] cm"},
        {"cover above 100", [](InputDataSet& d) { d.HiddenCanopyValue = "120"; }, 316,
         "HiddenCanopyValue \"120\": must be in [0, 100] %"},
        {"root percent", [](InputDataSet& d) { d.RootPercent[0] = "150"; }, 317,
         "layer 1 RootPercent \"150\": must be in [0, 100] %"},
        {"soil heat flux", [](InputDataSet& d) { d.SoilNetFluxVariation = "2000"; }, 319,
         "SoilNetFluxVariation \"2000\": must be in [-1000, 1000] ly/d"},
        {"bark storage", [](InputDataSet& d) { d.HiddenVegetationValue1 = "2"; }, 320,
         "HiddenVegetationValue1 \"2\": must be in [0, 1]"},
        {"season day", [](InputDataSet& d) { d.HiddenVegetationValue3 = "0"; }, 321,
         "HiddenVegetationValue3 \"0\": must be in [1, 366]"},
        {"interception", [](InputDataSet& d) { d.InterceptionMax = "1.5"; }, 322,
         "InterceptionMax \"1.5\": must be in [0, 1] cm"},
        {"leaf area", [](InputDataSet& d) { d.MaxLeafAreaIndex = "25"; }, 323,
         "MaxLeafAreaIndex \"25\": must be in [0, 20]"},
        {"leaf date", [](InputDataSet& d) { d.LeafFallEnd = "400"; }, 324,
         "LeafFallEnd \"400\": must be in [1, 366]"},
        {"leaf dates overlap",
         [](InputDataSet& d) {
             d.LeafOutStart = "1";
             d.LeafOutEnd = "200";
             d.LeafFallStart = "100";
             d.LeafFallEnd = "300";
         },
         324,
         "leaf dates LeafOutStart 1, LeafOutEnd 200, LeafFallStart 100, LeafFallEnd 300: leaf-out, full leaf "
         "and "
         "leaf-fall take 664 days, more than the year's 365"},
        {"stomatal resistance", [](InputDataSet& d) { d.MaxStomatalResWinter = "0"; }, 325,
         "MaxStomatalResWinter \"0\": must be in (0, 10000] s/cm"},
        {"ratio", [](InputDataSet& d) { d.ConvLatentRatioSummer = "20"; }, 326,
         "ConvLatentRatioSummer \"20\": must be in [0.1, 10]"},
        {"albedo", [](InputDataSet& d) { d.AlbedoWinter = "101"; }, 327,
         "AlbedoWinter \"101\": must be in [0, 100] %"},
        {"potential 0", [](InputDataSet& d) { d.PotentialAtMaxResSummer = "0"; }, 328,
         "PotentialAtMaxResSummer \"0\": must be in (0, 1000] bar (its size)"},
        {"potential too large", [](InputDataSet& d) { d.PotentialAtMaxResWinter = "-1500"; }, 328,
         "PotentialAtMaxResWinter \"-1500\": must be in (0, 1000] bar (its size)"},
        {"rx/u", [](InputDataSet& d) { d.RxuCurveWinter = "0"; }, 329,
         "RxuCurveWinter \"0\": must be in (0, 1000] (s/cm)(m/s)"},
        {"litter", [](InputDataSet& d) { d.LitterResistance = "-1"; }, 330,
         "LitterResistance \"-1\": must be in [0, 1000] d"},
        {"value of 60 characters quoted whole",
         [](InputDataSet& d) { d.LayerThickness[2] = "-" + std::string(59, '5'); }, 301,
         "layer 3 LayerThickness \"-55555555555555555555555555555555555555555555555555555555555\": must be "
         "in "
         "(0, 10000] cm"},
        {"longer value quoted to 60 characters",
         [](InputDataSet& d) { d.LayerThickness[2] = "-" + std::string(200000, '5'); }, 301,
         "layer 3 LayerThickness \"-55555555555555555555555555555555555555555555555555555555555...\" is no "
         "number: every layer needs its thickness in (0, 10000] cm"},
        {"long text cut between characters",
         [](InputDataSet& d) { d.SoilLayerCount = std::string(59, 'x') + "\xc3\xa9tage"; }, 201,
         "SoilLayerCount \"xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx...\" is no number: "
         "the "
         "number of soil layers (1..5) is required"},
    };
    return refusals;
}

// Sets every climate value of one column (1..5) to a text.
void SetColumn(EngineCase& c, int column, const std::string& text)
{
    for (int r = 0; r < c.climateLines - 2; ++r)
        c.dataSet.ClimateTable[static_cast<std::size_t>(r)][static_cast<std::size_t>(column)] = text;
}

} // namespace

class EngineInputTest : public QObject {
    Q_OBJECT
private slots:
    void strictNumber_data();
    void strictNumber();
    void numberMemoFollowsTheTexts();
    void layerCountReadAlikeByReaderAndEngine_data();
    void layerCountReadAlikeByReaderAndEngine();
    void everyOptionalFieldMissing();
    void refusedValues_data();
    void refusedValues();
    void softCorrections();
    void missingSeasonTakesTheOtherSeason();
    void recordCount_data();
    void recordCount();
    void monthLengths();
    void monthLengthLineReadAlike_data();
    void monthLengthLineReadAlike();
    void climateGapsAreFilled();
    void emptyClimateColumns();
    void startYear_data();
    void startYear();
    void monthLabelsCrossTheYear();
    void budgetFileLayout();
    void budgetValueText_data();
    void budgetValueText();
    void warningsAreCapped();
};

void EngineInputTest::strictNumber_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("present");
    QTest::addColumn<double>("value");
    QTest::newRow("plain") << "1.5" << true << 1.5;
    QTest::newRow("blanks around") << "  -3.000 " << true << -3.0;
    QTest::newRow("plus and exponent") << "+2E1" << true << 20.0;
    QTest::newRow("not available") << "N/A" << false << 0.0;
    QTest::newRow("not available, lower case") << "n/a" << false << 0.0;
    QTest::newRow("empty") << "" << false << 0.0;
    QTest::newRow("blanks only") << "   " << false << 0.0;
    QTest::newRow("trailing text") << "1.5x" << false << 0.0;
    QTest::newRow("decimal comma") << "1,5" << false << 0.0;
    QTest::newRow("inner blank") << "1 5" << false << 0.0;
    QTest::newRow("infinite") << "inf" << false << 0.0;
    QTest::newRow("not a number") << "nan" << false << 0.0;
    QTest::newRow("overflow") << "1e999" << false << 0.0;
    QTest::newRow("hexadecimal") << "0x10" << false << 0.0;
    QTest::newRow("hexadecimal float") << "0x1p4" << false << 0.0;
    QTest::newRow("infinity spelled out") << "-Infinity" << false << 0.0;
    QTest::newRow("point first") << " .5" << true << 0.5;
    QTest::newRow("point last") << "5. " << true << 5.0;
    QTest::newRow("leading zeros") << "031" << true << 31.0;
    QTest::newRow("tab before") << "\t2" << false << 0.0;
    QTest::newRow("underflow") << "1e-400" << true << 0.0;
}

void EngineInputTest::strictNumber()
{
    QFETCH(QString, text);
    QFETCH(bool, present);
    QFETCH(double, value);
    const auto number = StrictNumber(text.toStdString());
    QCOMPARE(number.has_value(), present);
    if (present)
        QCOMPARE(*number, value);
}

// A memo answers as StrictNumber does for texts changed in place between
// readings, and for more texts than it has entries (which push each other out).
void EngineInputTest::numberMemoFollowsTheTexts()
{
    NumberMemo memo;
    Diagnostics diagnostics;
    FieldReader reader(diagnostics, &memo);
    // Each text is read twice in a row, so that the second reading can be answered from the memo;
    // both must agree with StrictNumber, also where there is no number. A failed QCOMPARE in here
    // leaves only the lambda, and later rounds still run.
    const auto readAll = [&](const std::vector<std::string>& texts) {
        for (const std::string& text : texts) {
            const auto expected = StrictNumber(text);
            QCOMPARE(reader.Number(text), expected);
            QCOMPARE(reader.Number(text), expected);
        }
    };
    // As many texts as a data set has, changed in place between the rounds.
    std::vector<std::string> texts;
    for (int k = 0; k < 300; ++k)
        texts.push_back(std::to_string(k) + ".5");
    // Each round changes every seventh text, starting one place further on, while the others stay
    // and may still be remembered. Round 1 writes missing marks, round 2 an overflowing number,
    // and rounds 0 and 3 long decimals: text 7 becomes "21.25000000000000000000000001". The
    // strings keep their places in the vector, so a memo that went by address would give old
    // answers.
    for (int round = 0; round < 4; ++round) {
        for (std::size_t k = round; k < texts.size(); k += 7)
            texts[k] = round == 1   ? "n/a"
                       : round == 2 ? " 1e999 "
                                    : std::to_string(k * 3) + ".25000000000000000000000001";
        readAll(texts);
    }
    std::vector<std::string> many;
    // Enough texts to push out entries of the first list, which is then read again and must still
    // give the right numbers.
    for (int k = 0; k < 2000; ++k)
        many.push_back(std::to_string(k) + "e-3");
    readAll(many);
    readAll(texts);
}

void EngineInputTest::layerCountReadAlikeByReaderAndEngine_data()
{
    QTest::addColumn<QString>("count");
    QTest::addColumn<int>("layers"); // 0: the reader refuses it as no number, -1 as above 5
    QTest::newRow("3") << "3" << 3;
    QTest::newRow("03") << "03" << 3;
    QTest::newRow("3.0") << "3.0" << 3;
    QTest::newRow("+3") << "+3" << 3;
    QTest::newRow("3e0") << "3e0" << 3;
    QTest::newRow("0x3") << "0x3" << 0;
    QTest::newRow("3abc") << "3abc" << 0;
    QTest::newRow("inf") << "inf" << 0;
    QTest::newRow("1e400: above 5") << "1e400" << -1;
}

// A file of three layer blocks whose count line was edited: the data file
// reader and the engine read the count alike, or the reader refuses it (the
// engine once read 0x3 as 3 where the reader saw 0 blocks).
void EngineInputTest::layerCountReadAlikeByReaderAndEngine()
{
    QFETCH(QString, count);
    QFETCH(int, layers);
    const EngineCase c = LoamCase(3);
    std::string text = DataFileText(c);
    const auto second = text.find("\r\n") + 2;
    text.replace(second, text.find("\r\n", second) - second, count.toStdString());
    QTemporaryDir dir;
    const std::string path = dir.filePath("count.in").toStdString();
    QVERIFY(WriteFileAtomically(path, text));
    EngineCase read;
    const auto lines = ReadDataFile(path, read.dataSet);
    QCOMPARE(StrictNumber(count.toStdString()).has_value(), layers > 0);
    if (layers <= 0) {
        QVERIFY(!lines);
        const std::string problem = layers == 0 ? "\"" + count.toStdString() + "\" is no number"
                                                : count.toStdString() + " is above 5";
        QVERIFY2(lines.error().problem.find(problem) != std::string::npos, lines.error().problem.c_str());
        QCOMPARE(lines.error().line, 2);
        return;
    }
    QVERIFY2(lines, lines ? "" : lines.error().Message().c_str());
    read.climateLines = *lines;
    QCOMPARE(LayerBlockCount(read.dataSet), layers);
    const auto input = Interpret(read);
    QVERIFY2(input, input ? "" : input.error().Line().c_str());
    QCOMPARE(int(input->parameters.layers.size()), layers);
}

// LoamCase(2) has layers of 10 and 20 cm, which stay because thickness is required. Several
// expected defaults differ from what LoamCase wrote (residual water 0.05, conductivity 30,
// latitude 45), so they show that the default was used and not an old value.
void EngineInputTest::everyOptionalFieldMissing()
{
    EngineCase c = LoamCase(2);
    MarkOptionalValuesMissing(c);

    Diagnostics diagnostics;
    const auto input = Interpret(c, &diagnostics);
    QVERIFY2(input, input ? "" : input.error().Line().c_str());
    QVERIFY(diagnostics.Warnings().size() > 30);
    const ModelParameters& p = input->parameters;
    QCOMPARE(p.layers.size(), std::size_t(2));
    QCOMPARE(p.layers[0].porosity, 0.45);
    QCOMPARE(p.residualWater, 0.0);
    QCOMPARE(p.layers[0].satConductivity, 10.0);
    QCOMPARE(p.conductivityExponent, 11.0);
    QVERIFY(p.layers[0].retention.UsesDefaultCurve());
    // Field capacity at 340 cm on the Brooks-Corey curve: 0.45 * (20/340)^0.25.
    QVERIFY(std::fabs(p.layers[0].fieldCapacity - 0.45 * std::pow(20.0 / 340.0, 0.25)) < 1e-12);
    // Without a value the layer starts at field capacity: about 0.2216 times its 20 cm, or 4.43 cm
    // of water.
    QCOMPARE(p.layers[1].initialWater, p.layers[1].fieldCapacity * 20.0);
    QCOMPARE(p.subSteps, 24);
    QCOMPARE(p.aspect, 180.0);
    QCOMPARE(p.slope, 0.0);
    QCOMPARE(p.latitude, 40.0);
    // Inputs and parameters use different units: pressure is given in bar and held in kPa, and
    // specific heat in cal/(g K) becomes MJ/(kg K), 0.2421 * 4184e-6 being about 0.001013. Leaf
    // length goes from cm to m, cover and albedo from percent to fractions.
    QVERIFY(std::fabs(p.airPressure - 101.3) < 1e-12);
    QVERIFY(std::fabs(p.specificHeat - 0.2421 * 4184e-6) < 1e-15);
    QCOMPARE(p.leafLength, 0.05);
    QCOMPARE(p.canopyCover, 1.0);
    QVERIFY(std::fabs(p.rootWeight[0] - 1.0 / 3.0) < 1e-15); // by thickness, 10 and 20 cm
    QCOMPARE(p.barkStorage, 0.2);
    QCOMPARE(p.summerStart, 135);
    QCOMPARE(p.summerEnd, 289);
    QCOMPARE(p.interceptionMin, 0.01);
    QCOMPARE(p.interceptionMax, 0.02);
    QCOMPARE(p.leafAreaMin, 0.0);
    QCOMPARE(p.leafAreaMax, 4.0);
    QCOMPARE(p.leafOutStart, 120);
    QCOMPARE(p.leafFallEnd, 300);
    QCOMPARE(p.summer.minStomatalRes, 1.0);
    QCOMPARE(p.winter.maxStomatalRes, 50.0);
    QCOMPARE(p.summer.convLatentRatio, 1.0);
    QCOMPARE(p.winter.albedo, 0.15);
    QCOMPARE(p.summer.suctionAtMaxRes, 15 * kCmWaterPerBar);
    QCOMPARE(p.winter.rxu, 2.08);
    QCOMPARE(p.litterResistance, 0.0);
    const ClimateSeries& climate = input->climate;
    QVERIFY(climate.radiationFromExtraterrestrial);
    QCOMPARE(climate.days[100].rain, 0.0);
    QCOMPARE(climate.days[100].wind, 2.0);
    // The factor 7 is 70 percent relative humidity times 10, because vapour is in hPa and
    // SaturationPressureKpa gives kPa.
    QVERIFY(std::fabs(climate.days[100].vapour - 7.0 * SaturationPressureKpa(climate.days[100].temperature)) <
            1e-12);
    // And the year runs on the defaults.
    EngineRun run = Simulate(c);
    QVERIFY(!run.failure);
    QVERIFY(!CheckWaterBudget(run.budget, 2));
}

void EngineInputTest::refusedValues_data()
{
    QTest::addColumn<int>("index");
    for (std::size_t k = 0; k < Refusals().size(); ++k)
        QTest::newRow(Refusals()[k].name) << static_cast<int>(k);
}

void EngineInputTest::refusedValues()
{
    QFETCH(int, index);
    const Refusal& refusal = Refusals()[static_cast<std::size_t>(index)];
    EngineCase c = LoamCase(4);
    refusal.change(c.dataSet);
    Diagnostics diagnostics;
    const auto input = Interpret(c, &diagnostics);
    QVERIFY(!input);
    QCOMPARE(input.error().code, refusal.code);
    QCOMPARE(static_cast<int>(input.error().Exit()), refusal.code / 100);
    QCOMPARE(QString::fromStdString(input.error().text), QString(refusal.message));
    QCOMPARE(input.error().Line(),
             "cquilvan: error " + MessageCode('E', refusal.code) + ": " + refusal.message);
}

// These faults are repaired with a warning instead of refused. One case collects them, because
// they can be repaired independently of each other.
void EngineInputTest::softCorrections()
{
    EngineCase c = LoamCase(4);
    InputDataSet& d = c.dataSet;
    // A minimum above its maximum is exchanged with it: 0.05 and 0.01 come out as 0.01 and 0.05.
    // Leaf area and the summer stomatal resistance (80 against the 50 of LoamCase) are treated
    // alike.
    d.InterceptionMin = "0.05";
    d.InterceptionMax = "0.01";
    d.MinLeafAreaIndex = "6";
    d.MaxLeafAreaIndex = "2";
    d.MinStomatalResSummer = "80";
    d.FieldCapacity[1] = "0.5"; // above the porosity
    d.InitialWater[2] = "100";  // more than 0.45 * 30 cm
    d.ConductivityIncrements = "12.7";
    d.SwpValueCount = "12";
    d.Aspect = "-90";
    d.RootArea[1] = "-1";
    d.SoilLayerCount = "4.0";
    d.SoilWaterPotential[2][0] = "800"; // mixed signs in layer 1
    Diagnostics diagnostics;
    const auto input = Interpret(c, &diagnostics);
    QVERIFY2(input, input ? "" : input.error().Line().c_str());
    const ModelParameters& p = input->parameters;
    QCOMPARE(p.interceptionMin, 0.01);
    QCOMPARE(p.interceptionMax, 0.05);
    QCOMPARE(p.leafAreaMin, 2.0);
    QCOMPARE(p.leafAreaMax, 6.0);
    QCOMPARE(p.summer.minStomatalRes, 50.0);
    QCOMPARE(p.summer.maxStomatalRes, 80.0);
    // Field capacity 0.5 is above the porosity 0.45, so it is replaced by the water content at 340
    // cm suction on the layer's own curve.
    QCOMPARE(p.layers[1].fieldCapacity, p.layers[1].retention.WaterContentAt(340.0));
    QCOMPARE(p.layers[2].initialWater, 0.45 * 30.0);
    // The fraction is cut off, not rounded: 12.7 gives 12.
    QCOMPARE(p.subSteps, 12);
    // An aspect wraps round the circle, so -90 is the same direction as 270.
    QCOMPARE(p.aspect, 270.0);
    for (const char* code : {"W322", "W323", "W325", "W304", "W305", "W309", "W308", "W318"})
        QVERIFY2(HasWarning(diagnostics, code),
                 qPrintable(code + QString(" in\n") + AllWarnings(diagnostics)));

    // Zero and a missing value both fall back to 24 steps, and 5000 is held at 1440. Each pass has
    // its own Diagnostics, so a W309 from an earlier pass cannot satisfy the check.
    for (const auto& [text, steps] :
         std::vector<std::pair<std::string, int>>{{"0", 24}, {"5000", 1440}, {"N/A", 24}}) {
        d.ConductivityIncrements = text;
        Diagnostics more;
        const auto again = Interpret(c, &more);
        QVERIFY(again);
        QCOMPARE(again->parameters.subSteps, steps);
        QVERIFY(HasWarning(more, "W309"));
    }
    // Two zero shares leave nothing to weigh by, so the roots are spread by thickness: layer 1
    // gets 10 of the 30 cm.
    d.RootPercent = {"0", "0"};
    Diagnostics roots;
    const auto proportional = Interpret(c, &roots);
    QVERIFY(proportional);
    QVERIFY(std::fabs(proportional->parameters.rootWeight[0] - 1.0 / 3.0) < 1e-15);
    QVERIFY(HasWarning(roots, "W317"));
    // Slots of layers beyond the count are never looked at.
    EngineCase two = LoamCase(2);
    two.dataSet.Porosity[3] = "7";
    two.dataSet.LayerThickness[4] = "-1";
    two.dataSet.RootPercent[1] = "500";
    EngineCase one = LoamCase(1);
    one.dataSet.RootPercent[1] = "500";
    // RootPercent[1] belongs to layer 2, so 500 is refused with two layers and ignored with one.
    // Once it is 40 again, the two-layer case passes although layers 4 and 5 still hold impossible
    // values.
    QCOMPARE(Interpret(two).error().code, 317); // layer 2 has roots
    QVERIFY(Interpret(one));                    // layer 2 does not exist
    two.dataSet.RootPercent[1] = "40";
    QVERIFY(Interpret(two));
}

// In each pair one season is missing, by "N/A" or by an empty text, and takes the other's value
// after the same conversion: 22 percent becomes 0.22. The potential may be written with a minus
// sign; its size counts, so -12 gives 12 bar in cm of water.
void EngineInputTest::missingSeasonTakesTheOtherSeason()
{
    EngineCase c = LoamCase(3);
    c.dataSet.MinStomatalResSummer = "N/A";
    c.dataSet.MinStomatalResWinter = "3";
    c.dataSet.AlbedoWinter = "";
    c.dataSet.AlbedoSummer = "22";
    c.dataSet.PotentialAtMaxResSummer = "-12";
    c.dataSet.PotentialAtMaxResWinter = "N/A";
    Diagnostics diagnostics;
    const auto input = Interpret(c, &diagnostics);
    QVERIFY(input);
    QCOMPARE(input->parameters.summer.minStomatalRes, 3.0);
    QCOMPARE(input->parameters.winter.albedo, 0.22);
    QCOMPARE(input->parameters.winter.suctionAtMaxRes, 12 * kCmWaterPerBar);
    QVERIFY(AllWarnings(diagnostics).contains("MinStomatalResSummer missing: using MinStomatalResWinter 3"));
}

// The year's length follows February, 365 or 366 days. A month's worth of missing records is
// filled in with a warning, so 335 of 366 passes and 334 is refused. Records beyond the year are
// dropped, also with a warning.
void EngineInputTest::recordCount_data()
{
    QTest::addColumn<int>("records");
    QTest::addColumn<int>("february");
    QTest::addColumn<int>("code"); // 0: accepted
    QTest::addColumn<QString>("warning");
    QTest::newRow("a full year") << 365 << 28 << 0 << "";
    QTest::newRow("a leap year") << 366 << 29 << 0 << "";
    QTest::newRow("5 days short") << 360 << 28 << 0 << "W402";
    QTest::newRow("31 days short") << 335 << 29 << 0 << "W402";
    QTest::newRow("32 days short") << 334 << 29 << 402 << "";
    QTest::newRow("300 records") << 300 << 28 << 402 << "";
    QTest::newRow("2 extra records") << 367 << 28 << 0 << "W402";
    QTest::newRow("no records") << 0 << 28 << 402 << "";
}

void EngineInputTest::recordCount()
{
    QFETCH(int, records);
    QFETCH(int, february);
    QFETCH(int, code);
    QFETCH(QString, warning);
    ClimateShape shape;
    shape.days = records;
    shape.februaryLength = february;
    EngineCase c = LoamCase(3, shape);
    Diagnostics diagnostics;
    const auto input = Interpret(c, &diagnostics);
    if (code) {
        QVERIFY(!input);
        QCOMPARE(input.error().code, code);
        QCOMPARE(input.error().Exit(), EngineExit::BadClimate);
        return;
    }
    QVERIFY2(input, input ? "" : input.error().Line().c_str());
    // The other eleven months have 337 days, so the series covers a full year whether records were
    // added or cut.
    QCOMPARE(static_cast<int>(input->climate.days.size()), 337 + february);
    if (warning.isEmpty())
        QVERIFY2(diagnostics.Warnings().empty(), qPrintable(AllWarnings(diagnostics)));
    else
        QVERIFY(HasWarning(diagnostics, warning.toStdString()));
    if (records < 337 + february) {
        // The added days are dry and take the weather of the last day given.
        const auto& days = input->climate.days;
        QCOMPARE(days.back().rain, 0.0);
        QCOMPARE(days.back().temperature, days[static_cast<std::size_t>(records - 1)].temperature);
    }
}

void EngineInputTest::monthLengths()
{
    // Lengths that do not make a year: the standard calendar when the records do.
    EngineCase c = LoamCase(2);
    // Twelve times 30 is 360, not a year, but LoamCase writes 365 records, which fit the standard
    // calendar: February gets 28 days and W401 tells of it.
    c.dataSet.ClimateLines[1] = "30 30 30 30 30 30 30 30 30 30 30 30  1";
    Diagnostics diagnostics;
    auto input = Interpret(c, &diagnostics);
    QVERIFY(input);
    QCOMPARE(input->climate.monthLength[1], 28);
    QVERIFY(HasWarning(diagnostics, "W401"));
    ClimateShape shortYear;
    shortYear.days = 360;
    EngineCase shortCase = LoamCase(2, shortYear);
    // Here only eleven lengths are given and 360 records do not make a year either, so nothing
    // settles the calendar and the input is refused.
    shortCase.dataSet.ClimateLines[1] = "31 28 31 30 31 30 31 31 30 31 30";
    input = Interpret(shortCase);
    QVERIFY(!input);
    QCOMPARE(input.error().code, 401);
    // A start month outside 1..12 starts in January.
    c.dataSet.ClimateLines[1] = "31 28 31 30 31 30 31 31 30 31 30 31  13";
    Diagnostics start;
    input = Interpret(c, &start);
    QVERIFY(input);
    QCOMPARE(input->climate.startMonth, 1);
    QVERIFY(HasWarning(start, "W404"));
    // October first: the records run from October.
    ClimateShape october;
    october.startMonth = 10;
    input = Interpret(LoamCase(2, october));
    QVERIFY(input);
    QCOMPARE(input->climate.startMonth, 10);
    // Months are counted from the start month: October is 1, so the fourth is January.
    QCOMPARE(input->climate.CalendarMonth(4), 1);
}

void EngineInputTest::monthLengthLineReadAlike_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<int>("days");
    QTest::addColumn<int>("startMonth");
    QTest::newRow("as converted") << "31 28 31 30 31 30 31 31 30 31 30 31  1" << 365 << 1;
    QTest::newRow("two blanks apart") << "31  28  31  30  31  30  31  31  30  31  30  31  10" << 365 << 10;
    QTest::newRow("zero-padded") << "031 028 031 030 031 030 031 031 030 031 030 031 010" << 365 << 10;
    QTest::newRow("commas") << "31,28,31,30,31,30,31,31,30,31,30,31,10" << 365 << 10;
    QTest::newRow("tabs") << "31\t29\t31\t30\t31\t30\t31\t31\t30\t31\t30\t31\t10" << 366 << 10;
}

// The engine, the climate grid and the data file reader read one line one
// way (the core's ReadMonthLengths): the grid fills the days the engine
// runs, and the line opens a further block for the reader.
void EngineInputTest::monthLengthLineReadAlike()
{
    QFETCH(QString, line);
    QFETCH(int, days);
    QFETCH(int, startMonth);
    ClimateShape shape;
    shape.days = days;
    shape.februaryLength = days - 337;
    EngineCase c = LoamCase(2, shape);
    c.dataSet.ClimateLines[1] = line.toStdString();
    Diagnostics diagnostics;
    const auto input = Interpret(c, &diagnostics);
    QVERIFY2(input, input ? "" : input.error().Line().c_str());
    QCOMPARE(input->climate.YearLength(), days);
    QCOMPARE(input->climate.startMonth, startMonth);
    QVERIFY2(!HasWarning(diagnostics, "W401") && !HasWarning(diagnostics, "W404"),
             qPrintable(AllWarnings(diagnostics)));
    QCOMPARE(FilledClimateRowCount(c.dataSet), days);
    QVERIFY(IsMonthLengthLine(c.dataSet.ClimateLines[1]));
}

// Columns are rain 1, radiation 2 and temperature 4. A gap inside the year is filled on a straight
// line between the values on either side, a gap at the start takes the first value that follows,
// and bad rain becomes a dry day.
void EngineInputTest::climateGapsAreFilled()
{
    EngineCase c = LoamCase(2);
    auto& table = c.dataSet.ClimateTable;
    // Rows 8 and 12 hold 100 and 500, so the three between rise by 100 each to 200, 300 and 400.
    // Text that is no number and a value above the limit count as gaps just like "N/A".
    table[8][2] = "100";
    table[9][2] = "N/A";
    table[10][2] = "abc";
    table[11][2] = "2000"; // out of range counts as missing
    table[12][2] = "500";
    table[0][2] = "";
    table[1][2] = "250";
    table[20][1] = "-1";
    table[21][4] = "99";
    table[20][4] = "5";
    table[22][4] = "7";
    Diagnostics diagnostics;
    const auto input = Interpret(c, &diagnostics);
    QVERIFY(input);
    const auto& days = input->climate.days;
    QCOMPARE(days[9].radiation, 200.0);
    QCOMPARE(days[10].radiation, 300.0);
    QCOMPARE(days[11].radiation, 400.0);
    QCOMPARE(days[0].radiation, 250.0);
    QCOMPARE(days[20].rain, 0.0);
    QCOMPARE(days[21].temperature, 6.0);
    QVERIFY(HasWarning(diagnostics, "W406"));
    QVERIFY(HasWarning(diagnostics, "W405"));
    QVERIFY(HasWarning(diagnostics, "W408"));
    // The four days are rows 0, 9, 10 and 11; the message counts records from 1 and quotes the day
    // label and the offending text.
    QVERIFY(AllWarnings(diagnostics)
                .contains("solar radiation missing or outside [0, 1500] ly on 4 days (first: day "
                          "record 1 \"Jan:1\" holds \"\")"));
}

void EngineInputTest::emptyClimateColumns()
{
    EngineCase c = LoamCase(2);
    // Column 4 is temperature. With no value in it the input is refused, while
    // everyOptionalFieldMissing runs without rain, radiation, vapour and wind.
    SetColumn(c, 4, "N/A");
    const auto input = Interpret(c);
    QVERIFY(!input);
    QCOMPARE(input.error().code, 403);
    QCOMPARE(input.error().Exit(), EngineExit::BadClimate);
}

// The title's year comes first, then the option, then a fallback that suits the length of
// February. Numbers outside the accepted years are passed over, and no year is taken from within a
// longer number such as 12345.
void EngineInputTest::startYear_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<int>("option"); // 0: none
    QTest::addColumn<int>("february");
    QTest::addColumn<int>("startMonth");
    QTest::addColumn<int>("year");
    QTest::newRow("nothing given") << "DATA AND SIMULATION OF WATERSHED. DATA FILE 1" << 0 << 28 << 1 << 2001;
    QTest::newRow("title year") << "Coweeta 1985 records" << 0 << 28 << 10 << 1985;
    QTest::newRow("title year wins") << "Station 7, 1990" << 1970 << 28 << 1 << 1990;
    QTest::newRow("out-of-range numbers skipped") << "Plot 1234 in 12345, year 2003" << 0 << 28 << 1 << 2003;
    QTest::newRow("option") << "no year here" << 1977 << 28 << 1 << 1977;
    // With 29 days in February the fallback must put that month in the leap year 2000. Starting in
    // January or February that is year 2000 itself; starting in March, February comes in the next
    // calendar year, so the start is 1999.
    QTest::newRow("leap year from January") << "" << 0 << 29 << 1 << 2000;
    QTest::newRow("leap year from February") << "" << 0 << 29 << 2 << 2000;
    QTest::newRow("leap year from March") << "" << 0 << 29 << 3 << 1999;
}

void EngineInputTest::startYear()
{
    QFETCH(QString, title);
    QFETCH(int, option);
    QFETCH(int, february);
    QFETCH(int, startMonth);
    QFETCH(int, year);
    const std::optional<int> given = option ? std::optional<int>(option) : std::nullopt;
    QCOMPARE(BudgetStartYear(title.toStdString(), given, february, startMonth), year);
}

void EngineInputTest::monthLabelsCrossTheYear()
{
    ClimateSeries climate;
    climate.startMonth = 3;
    // From March, label 9 is December of the start year and label 10 the first month of the next.
    const auto labels = MonthLabels(climate, 1999);
    QCOMPARE(labels[0], "MAR. 1999");
    QCOMPARE(labels[9], "DEC. 1999");
    QCOMPARE(labels[10], "JAN. 2000");
    QCOMPARE(labels[11], "FEB. 2000");
    climate.startMonth = 1;
    QCOMPARE(MonthLabels(climate, 2001)[11], "DEC. 2001");
}

void EngineInputTest::budgetFileLayout()
{
    WaterBudget budget;
    // Each slot gets a value of its own, so values written to the wrong place show up: block 1,
    // row 1 (both from 0) holds 20 + 0.02 + 0.005 = 20.025.
    for (int b = 0; b < kBudgetBlocks; ++b)
        for (int r = 0; r < kBudgetRows; ++r)
            budget.blocks[static_cast<std::size_t>(b)].values[static_cast<std::size_t>(r)] =
                (b + 1) * 10 + (r + 1) / 100.0 + 0.005;
    auto& first = budget.blocks[0].values;
    // The first nine values of block 0 become edge cases: zero, a value that rounds to zero, sizes
    // around 1e9 and halves at the fourth decimal. The braces are evaluated before the assignment,
    // so first[9] onwards keep their numbers.
    first = {0.0,       -0.00001,  1e9,       -123456789.1234, -999999999.99999, 999999999.9999,
             -2.5,      0.00005,   -0.00005,  first[9],        first[10],        first[11],
             first[12], first[13], first[14], first[15],       first[16]};
    ClimateSeries climate;
    climate.startMonth = 10;
    const std::string text = FormatBudgetFile(budget, MonthLabels(climate, 1998));
    const auto golden = ReadWholeFile(Fixture("budget_layout.n1c"));
    QVERIFY(golden);
    QCOMPARE(text, *golden);

    // Slot for slot as the front end reads it, with the front end's reader.
    QVERIFY(text.find(',') == std::string::npos && text.find('"') == std::string::npos);
    const auto items = ReadListItems(text, EngineOutputEntries::kCount + 10);
    QCOMPARE(items.size(), std::size_t(261));
    EngineOutputEntries entries;
    // Slots count from 1 and items from 0. Each item is its slot's label, a colon and a blank,
    // then the entry, which may take up at most 15 characters.
    for (int slot = 1; slot <= EngineOutputEntries::kCount; ++slot) {
        const auto entry = EntryText(items[static_cast<std::size_t>(slot - 1)]);
        QVERIFY(entry.size() <= 15);
        entries.Store(slot, entry);
        QVERIFY(
            items[static_cast<std::size_t>(slot - 1)].starts_with(std::string(OutputSlotLabel(slot)) + ": "));
    }
    QCOMPARE(MonthLabel(entries, 1).substr(0, 9), "OCT. 1998");
    QCOMPARE(MonthLabel(entries, 12).substr(0, 9), "SEP. 1999");
    QCOMPARE(SummaryLabel(entries).substr(0, 6), "ANNUAL");
    QCOMPARE(MonthValueText(entries, R::Infiltration, 2).substr(0, 7), "20.0250");
    // The summary is block 12 and the balance its row 16, counted from 0, so the value is 130 +
    // 0.17 + 0.005.
    QCOMPARE(SummaryValueText(entries, R::Balance).substr(0, 8), "130.1750");
    QCOMPARE(MonthValue(entries, R::Precipitation, 1), 0.0);
    QCOMPARE(MonthValue(entries, R::IntercepStore, 1), -123456789.1234);
}

// Four decimals below a size of 1e9, exponent form from there on. The choice follows the rounded
// value: -999999999.99999 would round to -1000000000.0000 and is written as -1.000000e+09. A
// result of zero loses its minus sign, so -0.00004 gives "0.0000".
void EngineInputTest::budgetValueText_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");
    QTest::newRow("zero") << 0.0 << "0.0000";
    QTest::newRow("negative zero") << -0.0 << "0.0000";
    QTest::newRow("tiny negative") << -0.00004 << "0.0000";
    QTest::newRow("rounded") << 1.23456 << "1.2346";
    QTest::newRow("negative") << -2.5 << "-2.5000";
    QTest::newRow("large") << 123456789.0 << "123456789.0000";
    QTest::newRow("1e9") << 1e9 << "1.000000e+09";
    QTest::newRow("just below -1e9") << -999999999.99999 << "-1.000000e+09";
    QTest::newRow("huge") << -3.5e300 << "-3.500000e+300";
}

void EngineInputTest::budgetValueText()
{
    QFETCH(double, value);
    QFETCH(QString, text);
    QCOMPARE(QString::fromStdString(BudgetValueText(value)), text);
}

// Of 60 warnings the first 50 are printed, and one closing line with code W900 counts the other
// 10, making 51 lines.
void EngineInputTest::warningsAreCapped()
{
    Diagnostics diagnostics;
    for (int k = 0; k < 60; ++k)
        diagnostics.Warn(405, "warning " + std::to_string(k));
    const auto lines = diagnostics.PrintedLines();
    QCOMPARE(lines.size(), std::size_t(51));
    QCOMPARE(lines[0], "cquilvan: warning W405: warning 0");
    QCOMPARE(lines[49], "cquilvan: warning W405: warning 49");
    QCOMPARE(lines[50], "cquilvan: warning W900: 10 further warnings not shown");
}

QTEST_APPLESS_MAIN(EngineInputTest)
#include "test_engine_input.moc"
