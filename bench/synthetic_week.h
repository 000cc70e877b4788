// Synthetic precise positions for the benchmark: the Galileo-like object E31
// of the bundled example, its two-line set taken as the truth at its epoch
// and carried by the project's own force model, written as an SP3 file of
// some days at 5-minute epochs (288 a day, from 2020-03-01 0 h) and one of
// the following day, with the example's ERP file and element file and a
// kovarin.ini that fits the days and compares the day after.  The week (seven
// days, 2016 epochs) is the usual case; fits of other spans show how the cost
// grows with the span.
#pragma once

#include <filesystem>

#include "orbitlib/forces/model_recipes.h"

namespace orbitbench {

// Days of the fitting file and epochs per day.
inline constexpr int WeekDays = 7;
inline constexpr int EpochsPerDay = 288;

// The longest span WriteSyntheticFit writes, days.
inline constexpr int MaximumSyntheticDays = 60;

// WriteSyntheticFit
// -----------------
// Writes fit.sp3 (days days from 2020-03-01), next.sp3 (the day after),
// elements.txt, exm0301.erp and kovarin.ini into directory (which must
// exist); the element and ERP files are copied from the bundled example in
// exampleDirectory.  days: 1..MaximumSyntheticDays.  The truth is carried
// by the given model (the precise one on the ERP table, and kovarin.ini
// then names it), and truth and fit use the same Earth orientation (the
// ERP table at each epoch), so that the fit recovers the truth to the
// rounding of the SP3 positions at every span.
void WriteSyntheticFit(const std::filesystem::path& exampleDirectory, const std::filesystem::path& directory,
                       int days, orbitlib::ModelKind model = orbitlib::ModelKind::Classic);

// WriteSyntheticWeek
// ------------------
// WriteSyntheticFit of WeekDays days.
void WriteSyntheticWeek(const std::filesystem::path& exampleDirectory, const std::filesystem::path& directory);

}  // namespace orbitbench
