# cmake -DSTAGE=<folder> -DXML_FOLDERS=<folder|...> -DIMAGES=<folder>
#       -DOUTPUT=<file.ui> -P pack_skin.cmake
#
# Packs one skin archive the way the framework reads it: the resource
# description and the templates under "xml/", the pictures under "skins/".
# XML folders are copied in order, so a later folder's file replaces an
# earlier one of the same name. The entries carry a fixed time, so that
# the same sources give the same archive.
foreach(var STAGE XML_FOLDERS IMAGES OUTPUT)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "pack_skin.cmake: ${var} is not set")
  endif()
endforeach()

string(REPLACE "|" ";" XML_FOLDERS "${XML_FOLDERS}")
file(REMOVE_RECURSE ${STAGE})
file(MAKE_DIRECTORY ${STAGE}/xml ${STAGE}/skins)
foreach(folder ${XML_FOLDERS})
  file(GLOB files ${folder}/*.xml)
  file(COPY ${files} DESTINATION ${STAGE}/xml)
endforeach()
file(GLOB pictures ${IMAGES}/*.png ${IMAGES}/*.ico)
file(COPY ${pictures} DESTINATION ${STAGE}/skins)

get_filename_component(output_folder ${OUTPUT} DIRECTORY)
file(MAKE_DIRECTORY ${output_folder})
# Packed from inside the staging folder, so that the archive's items are
# "xml/..." and "skins/...".
execute_process(
  COMMAND ${CMAKE_COMMAND} -DSTAGE=${STAGE} -DOUTPUT=${OUTPUT}.tmp -P ${CMAKE_CURRENT_LIST_DIR}/pack_skin_items.cmake
  WORKING_DIRECTORY ${STAGE}
  RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "pack_skin.cmake: packing ${OUTPUT} failed")
endif()
file(RENAME ${OUTPUT}.tmp ${OUTPUT})
