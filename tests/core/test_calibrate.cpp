/*
 * Checks the calculations behind a calibration against small cases whose results can be worked out
 * by hand. Observed values are parsed from text into a dated series, ComparePeriods lines them up
 * with the simulated days, and ScoreFit or ScoreComparison turns the pairs into scores, which
 * ObjectiveLoss reduces to one number to be made small. Field ranges are tested separately: their
 * text form, and the mapping between a unit interval and a parameter value. Everything works on
 * literals in memory, and the tests share no state, so their order does not matter.
 */
#include "calibrate/comparison.h"
#include "calibrate/field_range.h"
#include "calibrate/objectives.h"
#include "calibrate/observed_series.h"

#include <QtTest>

#include <cmath>
#include <string>
#include <vector>

using namespace quilvan;

namespace {

// Builds a series without the parser, for the comparison tests. Nothing is sorted or checked here,
// so the dates should be given in ascending order, as the parser would leave them.
ObservedSeries Series(SeriesPeriod period, std::vector<DatedValue> values)
{
    return {period, std::move(values)};
}

} // namespace

// The slots ending in _data fill the tables for the slots of the same name without the ending; the
// rest run once.
class CalibrateTest : public QObject {
    Q_OBJECT
private slots:
    void scores_data();
    void scores();
    void observationProblems();
    void objectiveLoss();
    void readSeries();
    void refuseSeriesRows_data();
    void refuseSeriesRows();
    void compareByDay();
    void compareByMonth();
    void fieldRanges_data();
    void fieldRanges();
    void rangeMapping();
};

// Expected scores are worked out in the comments and rounded to seven decimals, which suits the
// tolerance used in scores. Simulated values come first in every row, observed ones second;
// swapping them would change alpha, beta, NSE and the sign of the bias.
void CalibrateTest::scores_data()
{
    QTest::addColumn<std::vector<double>>("simulated");
    QTest::addColumn<std::vector<double>>("observed");
    QTest::addColumn<double>("r");
    QTest::addColumn<double>("alpha");
    QTest::addColumn<double>("beta");
    QTest::addColumn<double>("kge");
    QTest::addColumn<double>("nse");
    QTest::addColumn<double>("rmse");
    QTest::addColumn<double>("pbias");
    // o = 1 2 3 4: mean 2.5, deviations -1.5 -0.5 0.5 1.5, sum of squares 5,
    // sigma_o = sqrt(5/4). s = 2 2 4 4: mean 3, deviations -1 -1 1 1, sum of
    // squares 4, sigma_s = 1. Cross sum 1.5 + 0.5 + 0.5 + 1.5 = 4, so
    // r = 4 / sqrt(4 * 5) = 2/sqrt(5) = 0.894427; alpha = 1 / sqrt(1.25) =
    // 2/sqrt(5) as well; beta = 3 / 2.5 = 1.2. KGE = 1 - sqrt(2 (1 - 2/sqrt 5)^2
    // + 0.2^2) = 1 - sqrt(0.0222912 + 0.04) = 0.7504179. Errors 1 0 1 0: SSE 2,
    // NSE = 1 - 2/5 = 0.6, RMSE = sqrt(2/4) = 0.7071068, PBIAS = 100 (12 - 10) / 10 = 20.
    QTest::newRow("hand-worked") << std::vector<double>{2, 2, 4, 4} << std::vector<double>{1, 2, 3, 4}
                                 << 0.8944272 << 0.8944272 << 1.2 << 0.7504179 << 0.6 << 0.7071068 << 20.0;
    // Equal series give the best value of every score: 1 for the first five, 0 for the two error
    // measures. The zero among the observations shows that single zeros do no harm.
    QTest::newRow("perfect") << std::vector<double>{0.5, 0, 1.5} << std::vector<double>{0.5, 0, 1.5} << 1.0
                             << 1.0 << 1.0 << 1.0 << 1.0 << 0.0 << 0.0;
    // s constant at 2: no correlation (r = 0 by convention), sigma_s = 0, so
    // alpha = 0; beta = 2 / 2.5 = 0.8. KGE = 1 - sqrt(1 + 1 + 0.04) = -0.4282857.
    // Errors 1 0 -1 -2: SSE 6, NSE = 1 - 6/5 = -0.2, RMSE = sqrt(6/4),
    // PBIAS = 100 (8 - 10) / 10 = -20: the simulation gives less.
    QTest::newRow("flat simulation") << std::vector<double>{2, 2, 2, 2} << std::vector<double>{1, 2, 3, 4}
                                     << 0.0 << 0.0 << 0.8 << -0.4282857 << -0.2 << 1.2247449 << -20.0;
    // Twice the observations: r = 1, alpha = 2, beta = 2, KGE = 1 - sqrt(2).
    // Errors 1 2 3: SSE 14, deviations of o -1 0 1: 2, NSE = 1 - 7 = -6.
    QTest::newRow("doubled") << std::vector<double>{2, 4, 6} << std::vector<double>{1, 2, 3} << 1.0 << 2.0
                             << 2.0 << 1 - std::sqrt(2.0) << -6.0 << std::sqrt(14.0 / 3) << 100.0;
}

// Compares all scores of a row with the hand-worked ones and prints the computed value when one is
// off.
void CalibrateTest::scores()
{
    QFETCH(std::vector<double>, simulated);
    QFETCH(std::vector<double>, observed);
    const FitScores s = ScoreFit(simulated, observed);
    QCOMPARE(s.count, observed.size());
    // An absolute tolerance, because the expected numbers are rounded to seven decimals.
    // QCOMPARE's relative tolerance for doubles is far tighter and would reject them, and it is of
    // no use where 0 is expected.
    const auto near = [](double a, double b) { return std::fabs(a - b) < 5e-7; };
    QFETCH(double, r);
    QFETCH(double, alpha);
    QFETCH(double, beta);
    QFETCH(double, kge);
    QFETCH(double, nse);
    QFETCH(double, rmse);
    QFETCH(double, pbias);
    QVERIFY2(near(s.r, r), std::to_string(s.r).c_str());
    QVERIFY2(near(s.alpha, alpha), std::to_string(s.alpha).c_str());
    QVERIFY2(near(s.beta, beta), std::to_string(s.beta).c_str());
    QVERIFY2(near(s.kge, kge), std::to_string(s.kge).c_str());
    QVERIFY2(near(s.nse, nse), std::to_string(s.nse).c_str());
    QVERIFY2(near(s.rmse, rmse), std::to_string(s.rmse).c_str());
    QVERIFY2(near(s.pbias, pbias), std::to_string(s.pbias).c_str());
}

// Observations that would leave a score undefined have to be refused before ScoreFit sees them.
// The deviations from the observed mean divide in NSE and alpha, and the mean or sum of the
// observations divides in beta and PBIAS.
void CalibrateTest::observationProblems()
{
    // A single value equals its own mean, so its sum of squared deviations is 0, as it is for the
    // three equal values below.
    QVERIFY(ObservationProblem(std::vector<double>{1}).has_value());
    QVERIFY(ObservationProblem(std::vector<double>{3, 3, 3}).has_value());
    // These values vary, but their sum and mean are 0, so beta and PBIAS would divide by zero.
    QVERIFY(ObservationProblem(std::vector<double>{-1, 1}).has_value());
    // Mostly zeros is fine as long as one value differs: the mean is above 0 and there is some
    // spread.
    QVERIFY(!ObservationProblem(std::vector<double>{0, 0, 0.2}).has_value());
}

// A loss is smaller for a better fit whatever the objective. Scores with a best value of 1 are
// turned round, while errors with a best value of 0 keep their size.
void CalibrateTest::objectiveLoss()
{
    FitScores s;
    s.kge = 0.75;
    s.nse = 0.6;
    s.rmse = 0.3;
    s.pbias = -12;
    // 1 - 0.75 = 0.25; NSE works the same way, 1 - 0.6 = 0.4.
    QCOMPARE(ObjectiveLoss(Objective::Kge, s), 0.25);
    QCOMPARE(ObjectiveLoss(Objective::Nse, s), 0.4);
    QCOMPARE(ObjectiveLoss(Objective::Rmse, s), 0.3);
    // The loss drops the sign, so 12 percent too little counts as much as 12 percent too much.
    // ObjectiveScore keeps the sign for display.
    QCOMPARE(ObjectiveLoss(Objective::Bias, s), 12.0);
    QCOMPARE(ObjectiveScore(Objective::Bias, s), -12.0);
    // Name to objective and back must give the same name, which ties the two lookups together. A
    // new objective belongs in this list too.
    for (const char* name : {"kge", "nse", "rmse", "bias"})
        QCOMPARE(ObjectiveName(*ObjectiveNamed(name)), std::string_view(name));
    // Names are matched by case, so capitals find nothing.
    QVERIFY(!ObjectiveNamed("KGE"));
}

// Covers what the parser accepts: comments, a header, blank lines, gaps, unsorted rows, both
// units, and daily as well as monthly dates.
void CalibrateTest::readSeries()
{
    // The text starts with a UTF-8 byte order mark, has comments before and after the header, and
    // lists its rows out of order. An empty cell, NA and n/a with blanks around it are gaps. That
    // leaves 2001-01-03, 2001-01-01 and 2000-02-29.
    const auto daily = ParseObservedSeries(
        "\xEF\xBB\xBF"
        "# lysimeter A, plot 7\r\ndate,drainage_mm\r\n2001-01-03,2.5\r\n# serviced\r\n2001-01-01,+1e1\r\n\r\n"
        "2001-01-02,\r\n2001-01-04,NA\r\n2001-01-05, n/a \r\n2000-02-29,0\r\n",
        "obs.csv", SeriesUnit::Mm);
    QVERIFY2(daily, daily ? "" : daily.error().Message().c_str());
    QCOMPARE(daily->period, SeriesPeriod::Daily);
    QCOMPARE(daily->values.size(), std::size_t{3}); // three gaps left out
    // The last row of the text comes first, because values are sorted by date. It is also a real
    // leap day, which must be accepted.
    QCOMPARE(daily->values[0].date, (SeriesDate{2000, 2, 29}));
    QCOMPARE(daily->values[1].date, (SeriesDate{2001, 1, 1}));
    QCOMPARE(daily->values[1].value, 1.0); // 10 mm
    QCOMPARE(daily->values[2].value, 0.25);
    // The comment above it is not mistaken for the header.
    QCOMPARE(daily->header, (std::vector<std::string>{"date", "drainage_mm"}));

    // mm as cm without the noise of a division: 0.6 mm is 0.06 cm as written.
    const auto tenths =
        ParseObservedSeries("2001-01-01,0.6\n2001-01-02,7E-2\n2001-01-03,-3e+1\n", "mm.csv", SeriesUnit::Mm);
    QVERIFY(tenths);
    // The first line already holds a date and a number, so it is read as data and no header is
    // kept.
    QVERIFY(tenths->header.empty());
    // Exact: QCOMPARE's fuzzy comparison of doubles would take the noise.
    QVERIFY(tenths->values[0].value == 0.06);
    // 7E-2 mm is 0.007 cm, and -3e+1 mm below is -3 cm: moving to centimetres must also work for
    // numbers that carry an exponent of their own.
    QVERIFY(tenths->values[1].value == 0.007);
    QVERIFY(tenths->values[2].value == -3.0);

    const auto monthly = ParseObservedSeries("2001-02,3.5\n2001-01,1\n", "m.csv", SeriesUnit::Cm);
    QVERIFY(monthly);
    QCOMPARE(monthly->period, SeriesPeriod::Monthly);
    // Day 0 marks a date that stands for a whole month. January comes first although the text
    // gives February first.
    QCOMPARE(monthly->values.front().date, (SeriesDate{2001, 1, 0}));
    QCOMPARE(monthly->values.back().value, 3.5);
    // A day of 0 leaves out the day part. The next line shows that years are padded to four
    // digits, so that the text can be read back in the same form.
    QCOMPARE(SeriesDateText({2001, 2, 0}), std::string("2001-02"));
    QCOMPARE(SeriesDateText({987, 12, 5}), std::string("0987-12-05"));
}

// Messages are parts of the full text, and some rows leave out the file name or the quoted line.
// Line numbers count from 1 and include the header.
void CalibrateTest::refuseSeriesRows_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("message");
    QTest::newRow("no such day") << "date,v\n2001-02-29,1\n"
                                 << "obs.csv: line 2: \"2001-02-29,1\": \"2001-02-29\" is no date";
    // The faulty date stands on the first line, which must not be passed over as a header just
    // because it cannot be read as a date.
    QTest::newRow("month 13") << "2001-13-01,1\n"
                              << "obs.csv: line 1: \"2001-13-01,1\": \"2001-13-01\" is no date";
    QTest::newRow("other form") << "d,v\n3/4/2001,1\n"
                                << "line 2: \"3/4/2001,1\": \"3/4/2001\" is no date";
    // A decimal comma splits the row into three cells. Refusing it matters, since taking the first
    // two would read 1,5 as 1.
    QTest::newRow("decimal comma") << "2001-01-01,1,5\n"
                                   << "line 1: \"2001-01-01,1,5\": more than two cells";
    QTest::newRow("word") << "2001-01-01,1\n2001-01-02,wet\n"
                          << "line 2: \"2001-01-02,wet\": \"wet\" is not a number";
    // Common number parsers accept inf and nan. Either one would spread through the sums and make
    // every score meaningless, so both are refused.
    QTest::newRow("infinite") << "2001-01-01,inf\n"
                              << "\"inf\" is not a number";
    QTest::newRow("nan") << "2001-01-01,nan\n"
                         << "\"nan\" is not a number";
    QTest::newRow("no value cell") << "date\n2001-01-01\n"
                                   << "line 2: \"2001-01-01\": expected DATE,VALUE";
    // The message names both places: the row that repeats the date and the line where it stood
    // first.
    QTest::newRow("twice") << "2001-01-01,1\n2001-01-02,1\n2001-01-01,2\n"
                           << "line 3: \"2001-01-01,2\": 2001-01-01 stands on line 1 already";
    // The first row with a date settles whether the series is daily or monthly, and a later row of
    // the other kind is refused. The next row tests the opposite order.
    QTest::newRow("month among days") << "2001-01-01,1\n2001-02,1\n"
                                      << "line 2: \"2001-02,1\": a month among days";
    QTest::newRow("day among months") << "2001-01,1\n2001-02-01,1\n"
                                      << "a day among months";
    // A gap is no error in itself, but a series made of nothing else has nothing to compare.
    QTest::newRow("only gaps") << "date,v\n2001-01-01,\n"
                               << "obs.csv: holds no observed value";
    QTest::newRow("empty") << ""
                           << "obs.csv: holds no observed value";
}

void CalibrateTest::refuseSeriesRows()
{
    QFETCH(QString, text);
    QFETCH(QString, message);
    const auto series = ParseObservedSeries(text.toStdString(), "obs.csv", SeriesUnit::Cm);
    QVERIFY(!series);
    QVERIFY2(QString::fromStdString(series.error().Message()).contains(message),
             series.error().Message().c_str());
}

// An empty problem means that the text must be read, and the last four columns then hold the
// result. In the refused rows those columns are mere fillers, since the table needs a value in
// every column.
void CalibrateTest::fieldRanges_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("problem"); // empty: read
    QTest::addColumn<QString>("name");
    QTest::addColumn<double>("low");
    QTest::addColumn<double>("high");
    QTest::addColumn<bool>("log");
    QTest::newRow("plain") << "Slope=5:30"
                           << ""
                           << "Slope" << 5.0 << 30.0 << false;
    // The log prefix is split off and the index in brackets stays part of the name. 1e3 is read as
    // 1000.
    QTest::newRow("log") << "log:SatConductivity[2]=1:1e3"
                         << ""
                         << "SatConductivity[2]" << 1.0 << 1000.0 << true;
    // Blanks around the name and both numbers are dropped, and a minus sign is allowed.
    QTest::newRow("negative") << " Aspect = -180 : 180 "
                              << ""
                              << "Aspect" << -180.0 << 180.0 << false;
    QTest::newRow("reversed") << "Slope=30:5"
                              << "LOW must be below HIGH"
                              << "" << 0.0 << 0.0 << false;
    QTest::newRow("equal") << "Slope=5:5"
                           << "LOW must be below HIGH"
                           << "" << 0.0 << 0.0 << false;
    // A logarithmic range has no place for zero, as the logarithm of 0 is not finite. A linear
    // range may start there.
    QTest::newRow("log from zero") << "log:Slope=0:5"
                                   << "a log range must lie above zero"
                                   << "" << 0.0 << 0.0 << false;
    QTest::newRow("no colon") << "Slope=5"
                              << "expected FIELD=LOW:HIGH"
                              << "" << 0.0 << 0.0 << false;
    QTest::newRow("no equals") << "Slope"
                               << "expected FIELD=LOW:HIGH"
                               << "" << 0.0 << 0.0 << false;
    // The comma makes LOW unreadable; the text must not be cut down to 0:3.
    QTest::newRow("comma") << "Slope=0,5:3"
                           << "LOW and HIGH must be numbers"
                           << "" << 0.0 << 0.0 << false;
    QTest::newRow("infinite") << "Slope=0:inf"
                              << "LOW and HIGH must be numbers"
                              << "" << 0.0 << 0.0 << false;
    QTest::newRow("no name") << "=0:1"
                             << "no field named"
                             << "" << 0.0 << 0.0 << false;
}

void CalibrateTest::fieldRanges()
{
    QFETCH(QString, text);
    QFETCH(QString, problem);
    const auto range = ParseFieldRange(text.toStdString());
    if (!problem.isEmpty()) {
        QVERIFY(!range);
        QVERIFY2(QString::fromStdString(range.error()).contains(problem), range.error().c_str());
        // Several ranges may be given at once, so the message has to show which one it is about.
        QVERIFY(QString::fromStdString(range.error()).contains(text)); // the text is quoted
        // Leaves before the result columns are fetched, because they hold nothing of meaning for a
        // refused text.
        return;
    }
    QVERIFY2(range, range ? "" : range.error().c_str());
    QFETCH(QString, name);
    QFETCH(double, low);
    QFETCH(double, high);
    QFETCH(bool, log);
    QCOMPARE(QString::fromStdString(range->name), name);
    QCOMPARE(range->low, low);
    QCOMPARE(range->high, high);
    QCOMPARE(range->log, log);
    // Writes the range as text and reads it again. Meaning has to survive, not spelling: 1e3 may
    // come back as 1000.
    const auto again = ParseFieldRange(FieldRangeText(*range));
    QVERIFY(again && again->name == range->name && again->low == low && again->high == high &&
            again->log == log);
}

// RangeValue takes a share from 0 to 1 to a parameter value and RangeUnit goes back. The last
// checks cover the rounding to the three decimals of a data file.
void CalibrateTest::rangeMapping()
{
    const FieldRange linear{"Slope", 10, 30, false};
    const FieldRange log{"SatConductivity[2]", 1, 1000, true};
    // 10 + 0.25 * (30 - 10) = 15, and the next line takes 15 back to 0.25.
    QCOMPARE(RangeValue(linear, 0.25), 15.0);
    QCOMPARE(RangeUnit(linear, 15), 0.25);
    QVERIFY(std::fabs(RangeValue(log, 0.5) - std::sqrt(1000.0)) < 1e-9); // the geometric middle
    // In a logarithmic range equal steps multiply: from 1 to 1000 a third of the way is 10 and two
    // thirds is 100.
    QVERIFY(std::fabs(RangeValue(log, 1.0 / 3) - 10) < 1e-9);
    QVERIFY(std::fabs(RangeUnit(log, 100) - 2.0 / 3) < 1e-12);
    QCOMPARE(DataFileText(2.0005), std::string("2.001"));
    // A small positive value can become 0.000 in the file, so the model may run with another value
    // than the one chosen.
    QCOMPARE(DataFileText(0.0004), std::string("0.000"));
    // Gives the number that the file text stands for, so that a reported parameter matches what
    // was written.
    QCOMPARE(DataFileValue(31.6227766), 31.623);
}

// Days of 2001-01-30 .. 2001-02-02 simulated; observed: a gap on the 31st,
// one day before the run, one on the 1st.
void CalibrateTest::compareByDay()
{
    const std::vector<SeriesDate> days = {{2001, 1, 30}, {2001, 1, 31}, {2001, 2, 1}, {2001, 2, 2}};
    // The value for 2000-12-31 has no simulated day and counts as outside. The missing 2001-01-31
    // and 2001-02-02 are gaps.
    const auto observed =
        Series(SeriesPeriod::Daily, {{{2000, 12, 31}, 9}, {{2001, 1, 30}, 1}, {{2001, 2, 1}, 3}});
    const auto periods = ComparePeriods(days, observed, SeriesPeriod::Daily, false);
    QVERIFY(periods);
    QCOMPARE(periods->dates.size(), std::size_t{4});
    // Positions among the four simulated days, not dates: 0 is January 30 and 2 is February 1.
    QCOMPARE(periods->compared, (std::vector<std::size_t>{0, 2}));
    QCOMPARE(periods->outside, std::size_t{1});
    QCOMPARE(ObservedValues(*periods), (std::vector<double>{1, 3}));
    const std::vector<double> daily = {1.5, 7, 2.5, 8};
    // One value per simulated day comes back, including the days without an observation;
    // ScoreComparison then picks the compared ones.
    QCOMPARE(PeriodValues(*periods, daily), daily);
    // s = 1.5 2.5 against o = 1 3: means 2 and 2, so beta = 1; RMSE 0.5.
    const FitScores scores = ScoreComparison(*periods, PeriodValues(*periods, daily));
    // Two pairs are scored, although four days were simulated.
    QCOMPARE(scores.count, std::size_t{2});
    QCOMPARE(scores.beta, 1.0);
    QCOMPARE(scores.rmse, 0.5);
}

// By month: a monthly series takes each month whole, summed for a flux and
// averaged for a state; a daily one only months observed on every day.
void CalibrateTest::compareByMonth()
{
    std::vector<SeriesDate> days;
    std::vector<double> daily;
    // January gets 31 days of 1 and February 28 days of 2, so sums and means are easy to tell
    // apart.
    for (int d = 1; d <= 31; ++d) {
        days.push_back({2001, 1, d});
        daily.push_back(1);
    }
    for (int d = 1; d <= 28; ++d) {
        days.push_back({2001, 2, d});
        daily.push_back(2);
    }
    const auto monthly = Series(SeriesPeriod::Monthly, {{{2001, 1, 0}, 30}, {{2001, 2, 0}, 50}});
    // The last argument chooses between the two ways: false adds up the days of a month, true
    // averages them.
    const auto flux = ComparePeriods(days, monthly, SeriesPeriod::Monthly, false);
    QVERIFY(flux);
    QCOMPARE(flux->dates, (std::vector<SeriesDate>{{2001, 1, 0}, {2001, 2, 0}}));
    // 31 * 1 = 31 and 28 * 2 = 56; averaged, the same days give 1 and 2.
    QCOMPARE(PeriodValues(*flux, daily), (std::vector<double>{31, 56}));
    const auto state = ComparePeriods(days, monthly, SeriesPeriod::Monthly, true);
    QCOMPARE(PeriodValues(*state, daily), (std::vector<double>{1, 2}));

    std::vector<DatedValue> byDay;
    // A single missing day is enough to drop the whole month, because a sum over 27 days cannot
    // stand beside one over 28.
    for (std::size_t d = 0; d < days.size(); ++d)
        if (!(days[d].month == 2 && days[d].day == 14)) // a gap in February
            byDay.push_back({days[d], 0.5});
    const auto fromDays =
        ComparePeriods(days, Series(SeriesPeriod::Daily, byDay), SeriesPeriod::Monthly, false);
    QVERIFY(fromDays);
    QCOMPARE(fromDays->compared, (std::vector<std::size_t>{0}));
    // The daily observations are added up like the simulated flux: 31 * 0.5 = 15.5.
    QCOMPARE(*fromDays->observed[0], 15.5);
    QCOMPARE(fromDays->incompleteMonths.size(), std::size_t{1});
    QCOMPARE(IncompleteMonthsNote(*fromDays),
             std::string("1 month with days missing from the observations is left out (2001-02)"));
    // The 27 February days do lie within the run, so they are reported through the incomplete
    // month and not as outside.
    QCOMPARE(fromDays->outside, std::size_t{0});

    // A monthly total cannot be split into days, so this direction is refused with a message,
    // while days into months is allowed.
    const auto refused = ComparePeriods(days, monthly, SeriesPeriod::Daily, false);
    QVERIFY(!refused);
    QCOMPARE(refused.error(),
             std::string("the observed series is monthly: it is compared by month, not by day"));
}

QTEST_APPLESS_MAIN(CalibrateTest)
#include "test_calibrate.moc"
