# Model information: lookups of 10,000 names no model matches, against a
# plain linear scan of the same table with the same compiled expressions.
steward_executable(bench_printservice_model_info
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/printservice/ModelInfoLookupBench.cpp
  DEPS printservice
)

# The PDF job processor planning a 1,000-page document (opening it and
# deciding on one job or one job per page), against pdfinfo listing every
# page's boxes.
steward_executable(bench_pdf_processor
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/printservice/PDFProcessorBench.cpp
  DEPS printservice
)
