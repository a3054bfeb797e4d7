# The document preview: one preview page image at the preview's scale
# against pdftoppm drawing the same page to the same width, and the time to
# the first visible page and the peak memory for 40- and 1,000-page PDFs.
steward_executable(bench_printui_pdf
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/printui_pdf/PDFPreviewBench.cpp
  DEPS printui_pdf
)
