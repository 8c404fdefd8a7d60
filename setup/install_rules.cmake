# What `cmake --install` stages and vrxinst installs from there: the programs in bin/, the
# libraries in lib/, a manual page per program. Programs find our libraries through
# $ORIGIN/../lib; vrxinst gives the two raw-socket programs an absolute path when it sets their
# capability.
set(ratimo_programs vrxinst vrxsvc ratmon orvelcheck lineprobe ratimo-reg)
set(ratimo_libraries vrx lineprobe3 liblineprobe)
foreach(target ${ratimo_programs} ${ratimo_libraries})
  if(NOT TARGET ${target})
    message(FATAL_ERROR "setup installs ${target}, which this tree does not build")
  endif()
  set_target_properties(${target} PROPERTIES INSTALL_RPATH "$ORIGIN/../lib")
endforeach()
install(TARGETS ${ratimo_programs} RUNTIME DESTINATION bin)
install(TARGETS ${ratimo_libraries} LIBRARY DESTINATION lib)
foreach(program ${ratimo_programs})
  install(FILES ${CMAKE_CURRENT_SOURCE_DIR}/man/${program}.1 DESTINATION share/man/man1)
endforeach()

# Only what gets installed, without the tests and benchmarks: `cmake --build DIR --target ratimo_suite`.
add_custom_target(ratimo_suite DEPENDS ${ratimo_programs} ${ratimo_libraries})
