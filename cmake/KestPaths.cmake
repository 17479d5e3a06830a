# The package's fixed paths, defined once. Installed programs use them as they
# stand; tests set KEST_STAGING_ROOT so that the same binaries look below a
# staging folder instead (see src/paths/kest_paths.h).
set(KEST_PREFIX "/opt/kest-printer" CACHE PATH "Installation prefix of the package")
set(KEST_CUPS_FILTER_DIR "/usr/lib/cups/filter" CACHE PATH "CUPS filter folder")
set(KEST_CUPS_BACKEND_DIR "/usr/lib/cups/backend" CACHE PATH "CUPS backend folder")
set(KEST_PPD_DIR "/usr/share/ppd/kest" CACHE PATH "Folder of the generated PPD files")
set(KEST_STATUS_FIFO "${KEST_PREFIX}/job_status_fifo" CACHE FILEPATH "Job-status monitor FIFO")
set(KEST_GS "/usr/bin/gs" CACHE FILEPATH "Ghostscript")
set(KEST_PDFTOPDF "${KEST_CUPS_FILTER_DIR}/pdftopdf" CACHE FILEPATH "CUPS pdftopdf filter")
set(KEST_TESSERACT "/opt/Ostrel/velora/bin/tesseract" CACHE FILEPATH "OCR program")
set(KEST_TESSDATA "/opt/Ostrel/velora/share/tessdata" CACHE PATH "OCR language data")
# Where Debian's tesseract packages put the program and its data; the package
# links the two fixed paths above to them.
set(KEST_SYSTEM_TESSERACT "/usr/bin/tesseract" CACHE FILEPATH "Debian's OCR program")
set(KEST_SYSTEM_TESSDATA "/usr/share/tesseract-ocr/5/tessdata" CACHE PATH "Debian's OCR language data")

set(KEST_BACKEND_PATH "${KEST_PREFIX}/bin/kest-xlbackend")
set(KEST_PDFSCALE_PATH "${KEST_PREFIX}/scripts/pdfscale.sh")
set(KEST_COLORLIB_DIR "${KEST_PREFIX}/lib/jotta")

configure_file(${CMAKE_CURRENT_LIST_DIR}/kest_paths_config.h.in
               ${CMAKE_BINARY_DIR}/generated/kest_paths_config.h @ONLY)

# Where Debian's SANE loads backends from and reads their configuration.
set(KEST_SANE_BACKEND_DIR "/usr/lib/${CMAKE_LIBRARY_ARCHITECTURE}/sane" CACHE PATH "SANE backend folder")
set(KEST_SANE_CONFIG_DIR "/etc/sane.d" CACHE PATH "SANE configuration folder")
