# Read by CTest after the discovered GoogleTest cases: the cases that take
# more than some 20 s get the label long, which the sanitizer pass leaves
# out (ctest -LE long) as it does the Slurm test.
set_tests_properties(LongArcs.AFitOfSixtyDaysConvergesToTheTruth SyntheticFit.ThePreciseFitOfSixtyDaysRecoversItsTruth
  PROPERTIES LABELS long)
