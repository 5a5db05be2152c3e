# embutir_arquivo(ALVO ARQUIVO SIMBOLO): compiles ARQUIVO's bytes into ALVO as
#   extern "C" const unsigned char SIMBOLO[]; extern "C" const unsigned long SIMBOLO_tamanho;
# regenerated whenever the file changes; portable (no assembler directives).
function(embutir_arquivo alvo arquivo simbolo)
  get_filename_component(abs "${arquivo}" ABSOLUTE)
  set(saida "${CMAKE_CURRENT_BINARY_DIR}/embutido_${simbolo}.c")
  add_custom_command(
    OUTPUT "${saida}"
    COMMAND ${CMAKE_COMMAND} -DENTRADA=${abs} -DSAIDA=${saida} -DSIMBOLO=${simbolo}
            -P "${PROJECT_SOURCE_DIR}/cmake/embutir.cmake"
    DEPENDS "${abs}" "${PROJECT_SOURCE_DIR}/cmake/embutir.cmake"
    COMMENT "Embutindo ${arquivo}"
    VERBATIM)
  target_sources(${alvo} PRIVATE "${saida}")
endfunction()
