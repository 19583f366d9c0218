#pragma once

#include <QString>

class ReglementDB;

// Fixtures that the benchmark cases share (bench_fixture.cpp), generated into the case's own
// folder: real files written through the suite's own database classes.
namespace BenchFixture {

// A competition file (competition 1) with the given number of registrations
// spread over several categories (single riders of both genders and age
// classes, pairs and teams of four and six), clubs of four federations and, for every registration,
// the final judgements of the three juries; now and then a registration is
// not judged yet or absent. Built once per path; an existing file is reused.
// Empty text when the file cannot be written.
QString competitionFile(const QString &folder, int starters);

// Opens the rule book the lists take their category titles from (read-only):
// the one the build ships, or the one TAVIX_BENCH_RULEBOOK names.
bool openRuleBook(ReglementDB &ruleBook);

} // namespace BenchFixture
