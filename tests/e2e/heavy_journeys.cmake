# Read by CTest after the discovered journeys: the heaviest ones share one lock, and the
# 100,000-commit scroll, whose bounded stretches fall short of the root on a busy machine, runs
# with nothing beside it. One call a name, since a call naming a test that is not there sets
# nothing at all.
foreach(name
    "HistoryGraphJourney.PaintsTheFirstPageAndScrollsAHundredThousandCommits"
    "SharedDataFolderBesideAWindow.TwoHundredOpensAtOnceAreAllRemembered")
  set_tests_properties("${name}" PROPERTIES RESOURCE_LOCK heavy-journey)
endforeach()
set_tests_properties("HistoryGraphJourney.PaintsTheFirstPageAndScrollsAHundredThousandCommits"
  PROPERTIES RUN_SERIAL ON)
