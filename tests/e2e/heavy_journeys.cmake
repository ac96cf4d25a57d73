# Read by CTest after the discovered journeys: the heaviest ones share one lock. One call a name,
# since a call naming a test that is not there sets nothing at all.
foreach(name
    "HistoryGraphJourney.PaintsTheFirstPageAndScrollsAHundredThousandCommits"
    "SharedDataFolderBesideAWindow.TwoHundredOpensAtOnceAreAllRemembered")
  set_tests_properties("${name}" PROPERTIES RESOURCE_LOCK heavy-journey)
endforeach()
