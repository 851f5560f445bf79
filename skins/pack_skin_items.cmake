# Run by pack_skin.cmake with the staging folder as the working folder.
file(GLOB_RECURSE items RELATIVE ${STAGE} ${STAGE}/xml/* ${STAGE}/skins/*)
list(SORT items)
file(ARCHIVE_CREATE OUTPUT ${OUTPUT} PATHS ${items} FORMAT zip MTIME "2026-01-01 00:00:00")
