# Read by CTest after the discovered journeys. Two journeys run with nothing beside them: the
# 100,000-commit scroll, whose bounded stretches fall short of the root on a busy machine, and
# the two hundred opens at once, whose thousands of git runs make every window beside them slower
# than the deadlines of its steps. One call a name, since a call naming a test that is not there
# sets nothing at all.
foreach(name
    "HistoryGraphJourney.PaintsTheFirstPageAndScrollsAHundredThousandCommits"
    "SharedDataFolderBesideAWindow.TwoHundredOpensAtOnceAreAllRemembered")
  set_tests_properties("${name}" PROPERTIES RUN_SERIAL ON)
endforeach()
