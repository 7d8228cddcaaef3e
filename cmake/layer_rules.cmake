# The layers of loop_designer as rules on links, checked once every target of
# the tree exists (a deferred call at the end of the top directory), so a
# link added anywhere later, or reached through another library, is seen.
#
#   vortan_layer_rule(FOLDER <folder> [EXCEPT <folders>...]
#                     [LINKS_WITHOUT <library>...] [COMPILES_WITHOUT <library>...]
#                     WHY <text without semicolons>)
#
# Every target defined in <folder> or below it (its tests included), except
# those below an EXCEPT folder, must not reach a LINKS_WITHOUT library
# through any chain of links, and must not receive a COMPILES_WITHOUT
# library's usage requirements (its headers): a library linked PRIVATE by a
# static library it uses is linked, not compiled with. Folders are relative
# to the top of the source tree. A library is one of the names in
# _vortan_layer_patterns or a target of the tree (a layer above); a broken
# rule stops the configuration and prints the chain of links that breaks it.

# How each library shows among link items: its imported targets, and the
# file or flag a plain link would name.
set(_vortan_layer_patterns
    "Qt=^Qt[0-9]*::|(^|/)libQt[0-9]|^-lQt[0-9]"
    "cairo=^PkgConfig::CAIRO$|(^|/)libcairo[.-]|^-lcairo$"
    "matio=^PkgConfig::MATIO$|(^|/)libmatio[.]|^-lmatio$")

function(_vortan_layer_pattern library out)
  foreach(entry IN LISTS _vortan_layer_patterns)
    string(FIND "${entry}" "=" eq)
    string(SUBSTRING "${entry}" 0 ${eq} name)
    if(name STREQUAL library)
      math(EXPR start "${eq} + 1")
      string(SUBSTRING "${entry}" ${start} -1 pattern)
      set(${out} "${pattern}" PARENT_SCOPE)
      return()
    endif()
  endforeach()
  # Any other name is a target of the tree, such as a layer above.
  set(${out} "^${library}$" PARENT_SCOPE)
endfunction()

function(vortan_layer_rule)
  cmake_parse_arguments(ARG "" "FOLDER;WHY" "EXCEPT;LINKS_WITHOUT;COMPILES_WITHOUT" ${ARGN})
  if(NOT ARG_FOLDER OR NOT ARG_WHY)
    message(FATAL_ERROR "vortan_layer_rule needs FOLDER and WHY")
  endif()
  get_property(count GLOBAL PROPERTY VORTAN_LAYER_RULE_COUNT)
  if(NOT count)
    set(count 0)
    # Once, at the end of the top directory: every target is defined then.
    cmake_language(DEFER DIRECTORY ${PROJECT_SOURCE_DIR} CALL _vortan_check_layer_rules)
  endif()
  foreach(key FOLDER EXCEPT LINKS_WITHOUT COMPILES_WITHOUT WHY)
    set_property(GLOBAL PROPERTY VORTAN_LAYER_RULE_${count}_${key} "${ARG_${key}}")
  endforeach()
  math(EXPR count "${count} + 1")
  set_property(GLOBAL PROPERTY VORTAN_LAYER_RULE_COUNT ${count})
endfunction()

# The targets a directory and the directories below it define, leaving out
# the directories listed in skip.
function(_vortan_targets_below dir skip out)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub IN LISTS subdirs)
    if(NOT sub IN_LIST skip)
      _vortan_targets_below(${sub} "${skip}" more)
      list(APPEND targets ${more})
    endif()
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

# Walks the links of target breadth first. With COMPILE set, only the links
# whose usage requirements reach the target's compiles are followed. Gives
# every item reached and, for each, the chain of targets that led to it.
function(_vortan_link_closure target compile items_out chains_out)
  set(queue ${target})
  # Chains are kept by the walked target's name made an identifier, as link
  # items may hold characters a variable name cannot.
  string(MAKE_C_IDENTIFIER "${target}" id)
  set(chain_of_${id} ${target})
  set(seen "")
  set(items "")
  set(chains "")
  while(queue)
    list(POP_FRONT queue node)
    if(node IN_LIST seen)
      continue()
    endif()
    list(APPEND seen ${node})
    string(MAKE_C_IDENTIFIER "${node}" node_id)
    set(links "")
    if(TARGET ${node})
      get_target_property(aliased ${node} ALIASED_TARGET)
      if(aliased)
        set(links ${aliased})
      else()
        get_target_property(imported ${node} IMPORTED)
        get_target_property(type ${node} TYPE)
        if(node STREQUAL target OR (NOT imported AND NOT compile AND NOT type STREQUAL "INTERFACE_LIBRARY"))
          get_target_property(own ${node} LINK_LIBRARIES)
          if(own)
            list(APPEND links ${own})
          endif()
        endif()
        get_target_property(interface ${node} INTERFACE_LINK_LIBRARIES)
        if(interface)
          list(APPEND links ${interface})
        endif()
      endif()
    endif()
    foreach(link IN LISTS links)
      if(link MATCHES "^\\$<LINK_ONLY:(.*)>$")
        if(compile AND NOT node STREQUAL target)
          continue()
        endif()
        set(link "${CMAKE_MATCH_1}")
      endif()
      list(APPEND items "${link}")
      list(APPEND chains "${chain_of_${node_id}} -> ${link}")
      if(TARGET ${link} AND NOT link IN_LIST seen)
        string(MAKE_C_IDENTIFIER "${link}" id)
        set(chain_of_${id} "${chain_of_${node_id}} -> ${link}")
        list(APPEND queue ${link})
      endif()
    endforeach()
  endwhile()
  set(${items_out} "${items}" PARENT_SCOPE)
  set(${chains_out} "${chains}" PARENT_SCOPE)
endfunction()

function(_vortan_check_target target rule)
  foreach(kind LINKS_WITHOUT COMPILES_WITHOUT)
    get_property(libraries GLOBAL PROPERTY VORTAN_LAYER_RULE_${rule}_${kind})
    if(NOT libraries)
      continue()
    endif()
    set(compile OFF)
    set(verb "links")
    if(kind STREQUAL "COMPILES_WITHOUT")
      set(compile ON)
      set(verb "compiles with")
    endif()
    _vortan_link_closure(${target} ${compile} items chains)
    foreach(library IN LISTS libraries)
      _vortan_layer_pattern(${library} pattern)
      set(index 0)
      foreach(item IN LISTS items)
        if(item MATCHES "${pattern}")
          list(GET chains ${index} chain)
          get_property(folder GLOBAL PROPERTY VORTAN_LAYER_RULE_${rule}_FOLDER)
          get_property(why GLOBAL PROPERTY VORTAN_LAYER_RULE_${rule}_WHY)
          message(SEND_ERROR "${target} ${verb} ${library} (${chain}): targets of ${folder}/ may not; ${why}")
          break()
        endif()
        math(EXPR index "${index} + 1")
      endforeach()
    endforeach()
  endforeach()
endfunction()

# Every directory the build has processed, from dir down.
function(_vortan_dirs_below dir out)
  set(dirs ${dir})
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub IN LISTS subdirs)
    _vortan_dirs_below(${sub} more)
    list(APPEND dirs ${more})
  endforeach()
  set(${out} ${dirs} PARENT_SCOPE)
endfunction()

function(_vortan_check_layer_rules)
  get_property(count GLOBAL PROPERTY VORTAN_LAYER_RULE_COUNT)
  math(EXPR last "${count} - 1")
  # A build without tests (the fuzz build) never adds some folders; a rule
  # on a folder the build left out has nothing to check.
  _vortan_dirs_below(${PROJECT_SOURCE_DIR} processed)
  foreach(rule RANGE ${last})
    get_property(folder GLOBAL PROPERTY VORTAN_LAYER_RULE_${rule}_FOLDER)
    if(NOT "${PROJECT_SOURCE_DIR}/${folder}" IN_LIST processed)
      continue()
    endif()
    get_property(except GLOBAL PROPERTY VORTAN_LAYER_RULE_${rule}_EXCEPT)
    list(TRANSFORM except PREPEND ${PROJECT_SOURCE_DIR}/)
    _vortan_targets_below(${PROJECT_SOURCE_DIR}/${folder} "${except}" targets)
    foreach(target IN LISTS targets)
      get_target_property(type ${target} TYPE)
      if(NOT type STREQUAL "UTILITY")
        _vortan_check_target(${target} ${rule})
      endif()
    endforeach()
  endforeach()
endfunction()
