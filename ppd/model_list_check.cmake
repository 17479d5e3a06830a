# models.txt, beside the sources, names the models before anything is built
# (the main job refuses an unknown model with it): it must name exactly the
# PPDs made from the product table.
file(GLOB made RELATIVE ${PPD_DIR} ${PPD_DIR}/*.ppd)
list(TRANSFORM made REPLACE "\\.ppd$" "")
file(STRINGS ${MODEL_LIST} listed)
set(missing ${made})
set(extra ${listed})
if(listed)
  list(REMOVE_ITEM missing ${listed})
endif()
if(made)
  list(REMOVE_ITEM extra ${made})
endif()
if(missing OR extra OR NOT made)
  message(FATAL_ERROR "${MODEL_LIST} differs from the PPDs in ${PPD_DIR}:\n"
                      "  not listed: ${missing}\n  listed without a PPD: ${extra}")
endif()
list(LENGTH made count)
message(STATUS "models.txt names the ${count} models")
