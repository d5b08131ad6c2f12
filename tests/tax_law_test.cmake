cmake_minimum_required(VERSION 3.22)
# The table of the law stops the build when one figure breaks a relation it
# must keep with the others: for each case a probe copies this year's law,
# changes one figure, and is compiled (syntax only) as the estimate library
# is, against its view of the tree; it must fail at the check that names
# the relation. The law as it stands must compile. Stops at the first case that
# goes otherwise, naming it.
# The compiler, its C++ standard and the estimate library's view of the tree.
separate_arguments(flags UNIX_COMMAND "${CXX} ${STANDARD} -I${VIEW}")

# Each case: the change to the copy `law`, then a piece of the message the
# build must stop with.
set(cases
    "law.schedules[kSingleSchedule][2].base = 12108|single: a band's base"
    "law.schedules[kJointSchedule][1].rate = 0.29f|joint: a band's base"
    "law.schedules[kSeparateSchedule][0].upTo = 18500|separate bands must be the joint"
    "law.schedules[kHeadSchedule][4].upTo = 300000|without a top"
    "law.eic.basicOneChild.plateau = 1433|one child: the plateau"
    "law.eic.youngChild.rise = 0.051f|young child: the plateau"
    "law.eic.plateauStart = 7800|one child: the plateau"
    "law.eic.basicTwoChildren.fall = 0.14f|end at the limit above 0"
    "law.eic.basicTwoChildren.fallFrom = 1520|end at the limit above 0"
    "law.eic.incomeLimit = 40000|fit 16 bits"
    "law.care.cap = 5000|twice that for one"
    "law.care.lowestRateFrom = 30000|one step after the last"
    "law.care.rates[4] = 0.25f|fall one point a step"
    "law.selfEmployment.fullRate = 0.124f|1 less half the full rate"
    "law.statuses[2].standardDeduction = 3200|half the joint one"
    "law.statuses[4].schedule = kHeadSchedule|joint deduction and schedule"
    "law.statuses[3].code = 'S'|share a code"
    "law.exemption = 3000|exemptions must fit 16 bits"
    "law.scheduleA.medicalFloor = 1.5f|between 0 and 1")

set(probe ${BINARY_DIR}/tax_law_probe.cpp)
function(compile change out_failed out_err)
  file(WRITE ${probe}
       "#include \"estimate/tax_law.h\"\n"
       "namespace est {\n"
       "constexpr TaxLaw kChanged = [] {\n"
       "  TaxLaw law = kTaxLaw1993;\n"
       "  ${change};\n"
       "  return law;\n"
       "}();\n"
       "static_assert(tax_law_checks::Holds<kChanged>::value);\n"
       "}  // namespace est\n")
  execute_process(COMMAND ${flags} -fsyntax-only ${probe} WORKING_DIRECTORY ${BINARY_DIR}
                  RESULT_VARIABLE failed OUTPUT_QUIET ERROR_VARIABLE err)
  set(${out_failed} "${failed}" PARENT_SCOPE)
  set(${out_err} "${err}" PARENT_SCOPE)
endfunction()

compile("(void)law" failed err)
if(failed)
  message(FATAL_ERROR "this year's law, copied unchanged, does not compile: ${err}")
endif()
foreach(case IN LISTS cases)
  string(REPLACE "|" ";" parts "${case}")
  list(GET parts 0 change)
  list(GET parts 1 expected)
  compile("${change}" failed err)
  string(FIND "${err}" "${expected}" at)
  if(NOT failed OR at EQUAL -1)
    message(FATAL_ERROR "${change}: the build does not stop at \"${expected}\": ${err}")
  endif()
endforeach()
list(LENGTH cases n)
message(STATUS "each of ${n} broken figures stops the build at its relation")
