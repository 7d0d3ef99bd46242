// The daily file as the engine writes it and the core reads it back: a date
// for every day, the names the file formats document, and every value the
// same double the model computed.
#include "engine_fixture.h"

#include "run/engine_command.h"
#include "run/simulation.h"

#include "budget/daily_file.h"

#include <QtTest>

using namespace quilvan;

namespace {

// Simulates small loam cases in memory, turns the result into daily file text, parses that text
// again and compares what was parsed with the simulation it came from. Run supplies the simulation
// with its days kept, and ReadBack hands the text from the writer to the parser without a file on
// disk. Expected dates are stepped forward by a small Gregorian calendar defined here, so the
// dates in the file are judged by separate code. The tests share no state, so their order does not
// matter.
bool IsLeap(int year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int CalendarLength(int year, int month)
{
    // Indexed by month - 1, so month must be 1..12. February stands as 28 and the next line
    // overrides it in leap years.
    static constexpr int kLengths[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && IsLeap(year) ? 29 : kLengths[month - 1];
}

DailyDate NextDay(DailyDate date)
{
    // The day is advanced first and then carried: 31 December becomes day 32, which exceeds 31, so
    // day goes to 1, month to 13, and that in turn to January of the next year.
    if (++date.day > CalendarLength(date.year, date.month)) {
        date.day = 1;
        if (++date.month > 12) {
            date.month = 1;
            ++date.year;
        }
    }
    return date;
}

std::expected<Simulation, EngineFailure> Run(const EngineCase& c, std::optional<int> startYear = {})
{
    Diagnostics diagnostics;
    SimulationOptions options;
    // valuesReadBackExactly compares the file with the year's day records, so they have to be kept
    // in the result.
    options.keepDays = true;
    options.startYear = startYear;
    return SimulateDataSet(c.dataSet, c.climateLines, diagnostics, options);
}

DailyValues ReadBack(const Simulation& simulation)
{
    auto days = ParseDailyFile(FormatDailyFile(simulation), "days.csv");
    // QVERIFY returns from its function without a value, so it cannot be used in a helper that
    // returns one. qFatal ends the whole test program instead, with the parser's message.
    if (!days)
        qFatal("%s", days.error().Message().c_str());
    return std::move(*days);
}

} // namespace

// Lets DailyDate be a column type for addColumn and QFETCH. The macro specializes a Qt template,
// so it must stand outside the namespaces and name the type in full.
Q_DECLARE_METATYPE(quilvan::DailyDate)

class DailyFileTest : public QObject {
    Q_OBJECT
private slots:
    // Qt Test runs each private slot as a test, and takes a slot ending in _data as the table of
    // rows for the test of the same name.
    void everyDayHasItsDate_data();
    void everyDayHasItsDate();
    void namesAndOrder();
    void valuesReadBackExactly();
    void severalYearsFollowOneAnother();
};

void DailyFileTest::everyDayHasItsDate_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<int>("february");
    QTest::addColumn<int>("startMonth");
    QTest::addColumn<int>("startYear"); // the --start-year, 0 for none
    QTest::addColumn<DailyDate>("first");
    QTest::addColumn<DailyDate>("last");
    // Whether the dates run day after day (else February 29 is left out).
    QTest::addColumn<bool>("dayAfterDay");
    // With no year in the title or the options, a 28-day February is expected to give 2001, a
    // common year.
    QTest::newRow("January, no year named")
        << "Synthetic climate" << 28 << 1 << 0 << DailyDate{2001, 1, 1} << DailyDate{2001, 12, 31} << true;
    QTest::newRow("the command line's year")
        << "Synthetic climate" << 28 << 1 << 1987 << DailyDate{1987, 1, 1} << DailyDate{1987, 12, 31} << true;
    // February 1996 has 29 days; the data's 28 leave the 29th out.
    QTest::newRow("a water year from October")
        << "Gauge 1995" << 28 << 10 << 0 << DailyDate{1995, 10, 1} << DailyDate{1996, 9, 30} << false;
    QTest::newRow("leap year named") << "Station 2004" << 29 << 1 << 0 << DailyDate{2004, 1, 1}
                                     << DailyDate{2004, 12, 31} << true;
    // The February length decides the year when none is named: 29 days call for a leap year, so
    // 2000 is expected here and not 2001.
    QTest::newRow("29 days, no year named")
        << "Synthetic climate" << 29 << 1 << 0 << DailyDate{2000, 1, 1} << DailyDate{2000, 12, 31} << true;
    // Starting in March puts February in the next calendar year. For that one to be the leap year
    // 2000, the first day must fall in 1999, and the 366th day is then February 29.
    QTest::newRow("29 days from March")
        << "Synthetic climate" << 29 << 3 << 0 << DailyDate{1999, 3, 1} << DailyDate{2000, 2, 29} << true;
    // A leap year given 28 days: every day keeps its month, February 29 is none.
    QTest::newRow("leap year of 365 days")
        << "Station 2000" << 28 << 1 << 0 << DailyDate{2000, 1, 1} << DailyDate{2000, 12, 31} << false;
    // 29 days in a year that has 28: the dates run on day by day, all real.
    QTest::newRow("February 29 in 2001")
        << "Station 2001" << 29 << 1 << 0 << DailyDate{2001, 1, 1} << DailyDate{2002, 1, 1} << true;
}

void DailyFileTest::everyDayHasItsDate()
{
    QFETCH(QString, title);
    QFETCH(int, february);
    QFETCH(int, startMonth);
    QFETCH(int, startYear);
    QFETCH(DailyDate, first);
    QFETCH(DailyDate, last);
    QFETCH(bool, dayAfterDay);
    ClimateShape shape;
    shape.title = title.toStdString();
    shape.februaryLength = february;
    // The other eleven months have 337 days together, so the shape has 365 days with a February of
    // 28 and 366 with one of 29.
    shape.days = 337 + february;
    shape.startMonth = startMonth;
    const auto simulation =
        Run(LoamCase(2, shape), startYear == 0 ? std::nullopt : std::optional<int>(startYear));
    QVERIFY(simulation);
    const DailyValues days = ReadBack(*simulation);
    QCOMPARE(days.RowCount(), 337 + february);
    QCOMPARE(days.Dates().front(), first);
    QCOMPARE(days.Dates().back(), last);
    const auto& dates = days.Dates();
    for (std::size_t r = 1; r < dates.size(); ++r) {
        const DailyDate expected = NextDay(dates[r - 1]);
        // Where the dates are not consecutive, February 29 is the one gap allowed, and it must be
        // there: after 1996-02-28 the calendar expects 02-29, so the file has to show 03-01.
        // Elsewhere in the same row the dates still have to follow day by day.
        if (dayAfterDay || !(expected.month == 2 && expected.day == 29))
            QVERIFY2(dates[r] == expected, qPrintable(QString::fromStdString(DateText(dates[r]))));
        else
            QCOMPARE(dates[r], NextDay(expected));
    }
}

void DailyFileTest::namesAndOrder()
{
    // Three layers fix which numbered columns appear: water_1 to water_3 and the fluxes 1_2 and
    // 2_3. root_uptake_3_cm comes after soil_storage_cm, away from the first two uptakes, and the
    // comparison holds it to that place.
    const auto simulation = Run(LoamCase(3));
    QVERIFY(simulation);
    const std::string text = FormatDailyFile(*simulation);
    const std::string header = text.substr(0, text.find("\r\n"));
    QCOMPARE(
        QString::fromStdString(header),
        QString("date,simulated_year,record,simulation_month,day_of_year,season,sub_steps,leaf_area_index,"
                "tilt_factor,net_radiation_MJ_m2,precipitation_cm,throughfall_cm,interception_cm,"
                "canopy_storage_cm,infiltration_cm,runoff_cm,soil_evaporation_cm,transpiration_cm,"
                "root_uptake_1_cm,root_uptake_2_cm,flux_1_2_cm,flux_2_3_cm,drainage_cm,water_1_cm,"
                "water_2_cm,water_3_cm,soil_storage_cm,root_uptake_3_cm,water_table_flux_cm,leaf_out_day"));
    // Element 1 of the split is the first data row. Its sub-steps and the model values after them
    // are left open, as this test is about names and order.
    QVERIFY(QString::fromStdString(text).split("\r\n")[1].startsWith("2001-01-01,1,1,1,1,winter,"));
    QCOMPARE(ReadBack(*simulation).LayerCount(), 3);
}

void DailyFileTest::valuesReadBackExactly()
{
    ClimateShape shape;
    shape.rainScale = 3.0; // runoff and drainage on some days
    const auto simulation = Run(LoamCase(5, shape));
    QVERIFY(simulation);
    const DailyValues days = ReadBack(*simulation);
    const auto& records = simulation->years.front().days;
    QCOMPARE(days.RowCount(), static_cast<int>(records.size()));
    // Looks a column up by its name in the file, so the test does not depend on column positions.
    // A name the parser does not find ends the program, since the lambda has to return values.
    const auto column = [&](const std::string& name) {
        const auto values = days.Numbers(name);
        if (!values)
            qFatal("%s", values.error().Message().c_str());
        return *values;
    };
    using Field = double (*)(const DayRecord&);
    // Pairs a column name with the record field it must equal. Column names count layers from 1
    // and the arrays from 0, so water_5_cm is water[4] and flux_4_5_cm is interfaceFlux[3]; the
    // case has five layers so that both exist.
    const std::pair<const char*, Field> fields[] = {
        {"leaf_area_index", [](const DayRecord& d) { return d.leafArea; }},
        {"tilt_factor", [](const DayRecord& d) { return d.tiltFactor; }},
        {"net_radiation_MJ_m2", [](const DayRecord& d) { return d.netRadiation; }},
        {"precipitation_cm", [](const DayRecord& d) { return d.rain; }},
        {"throughfall_cm", [](const DayRecord& d) { return d.throughfall; }},
        {"interception_cm", [](const DayRecord& d) { return d.interceptET; }},
        {"canopy_storage_cm", [](const DayRecord& d) { return d.canopyStore; }},
        {"infiltration_cm", [](const DayRecord& d) { return d.infiltration; }},
        {"runoff_cm", [](const DayRecord& d) { return d.runoff; }},
        {"soil_evaporation_cm", [](const DayRecord& d) { return d.soilEvap; }},
        {"transpiration_cm", [](const DayRecord& d) { return d.uptake[0] + d.uptake[1]; }},
        {"root_uptake_1_cm", [](const DayRecord& d) { return d.uptake[0]; }},
        {"root_uptake_2_cm", [](const DayRecord& d) { return d.uptake[1]; }},
        {"flux_4_5_cm", [](const DayRecord& d) { return d.interfaceFlux[3]; }},
        {"drainage_cm", [](const DayRecord& d) { return d.drainage; }},
        {"water_1_cm", [](const DayRecord& d) { return d.water[0]; }},
        {"water_5_cm", [](const DayRecord& d) { return d.water[4]; }},
        {"soil_storage_cm", [](const DayRecord& d) { return d.soilStorage; }},
        {"record", [](const DayRecord& d) { return double(d.record); }},
        {"day_of_year", [](const DayRecord& d) { return double(d.dayOfYear); }},
        {"sub_steps", [](const DayRecord& d) { return double(d.subSteps); }},
    };
    for (const auto& [name, field] : fields) {
        const auto values = column(name);
        // Compared with == and no tolerance, so digits lost in writing would show: 0.1 + 0.2
        // written as 0.3 reads back as a different double. A double can need 17 significant digits
        // to survive the trip.
        for (std::size_t r = 0; r < records.size(); ++r)
            QVERIFY2(values[r] == field(records[r]), name); // bit for bit
    }
    // Makes sure the tripled rain did produce runoff and drainage. Without such days those two
    // columns would compare zeros with zeros and prove little.
    QVERIFY(std::ranges::any_of(column("runoff_cm"), [](double v) { return v > 0; }));
    QVERIFY(std::ranges::any_of(column("drainage_cm"), [](double v) { return v > 0; }));
    QVERIFY(!days.Column("season")->numeric);
    // The year's sums are the budget's.
    double rain = 0;
    for (double v : column("precipitation_cm"))
        rain += v;
    // QCOMPARE on doubles allows a tiny relative difference, so this sum need not add the days in
    // the same order as the budget does.
    QCOMPARE(rain, simulation->years.front().budget.blocks[kAnnualBlock][BudgetQuantity::Precipitation]);
}

void DailyFileTest::severalYearsFollowOneAnother()
{
    EngineCase c = LoamCase(2);
    // The middle block has 366 days because 2000 is a leap year, which makes the row ranges below
    // uneven.
    SetClimateBlocks(c, {TitledBlock("Station 1999", 1), TitledBlock("Station 2000", 2, 366),
                         TitledBlock("Station 2001", 3)});
    const auto simulation = Run(c);
    QVERIFY(simulation);
    const DailyValues days = ReadBack(*simulation);
    QCOMPARE(days.YearCount(), 3);
    // Years count from 1 and a range is first row to one past the last: 0 + 365 = 365, 365 + 366 =
    // 731, 731 + 365 = 1096.
    QCOMPARE(days.YearRows(1), std::make_pair(0, 365));
    QCOMPARE(days.YearRows(2), std::make_pair(365, 731));
    QCOMPARE(days.YearRows(3), std::make_pair(731, 1096));
    QCOMPARE(days.Dates()[364], (DailyDate{1999, 12, 31}));
    QCOMPARE(days.Dates()[365], (DailyDate{2000, 1, 1}));
    // 365 rows of 1999, then 31 days of January and 28 of February, put February 29 at zero-based
    // row 365 + 59.
    QCOMPARE(days.Dates()[365 + 59], (DailyDate{2000, 2, 29}));
    QCOMPARE(days.Dates().back(), (DailyDate{2001, 12, 31}));
    // Records count each year from 1 again.
    QCOMPARE(days.Numbers("record").value()[365], 1.0);
}

// The class with Q_OBJECT is defined in this source file, so the moc output has to be included
// below it for the program to link.
QTEST_APPLESS_MAIN(DailyFileTest)
#include "test_daily_file.moc"
