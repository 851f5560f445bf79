# version_resource(<target> <description>)
#
# Embeds the version block of <target> (RT_VERSION, id 1; read through
# GetFileVersionInfoW and VerQueryValueW, platform/base/version_info.h):
# the project version as ProductVersion and FileVersion, Traditional
# Chinese / Unicode as its translation.
function(version_resource target description)
  set(folder ${CMAKE_CURRENT_BINARY_DIR}/${target}_version)
  file(MAKE_DIRECTORY ${folder})
  file(CONFIGURE OUTPUT ${folder}/version.txt CONTENT
"Translation=0404 04b0
ProductVersion=${PROJECT_VERSION}
FileVersion=${PROJECT_VERSION}
FileDescription=${description}
ProductName=TradeShell
")
  file(CONFIGURE OUTPUT ${folder}/resources.txt CONTENT "16 1 version.txt\n")
  embed_resources(${target} ${folder}/resources.txt)
endfunction()
