# Fails when a folder includes a folder of a higher layer, or when folders of
# one layer include each other in a cycle. The layers, from the bottom up, are
# described in docs/layers.md; a generated form header (ui_*.h) belongs to
# app/, where its form lives.
#
#   cmake -DSOURCE_DIR=<checkout> -P scripts/check-layers.cmake
cmake_minimum_required(VERSION 3.25)

if(NOT SOURCE_DIR)
    get_filename_component(SOURCE_DIR "${CMAKE_CURRENT_LIST_DIR}/.." ABSOLUTE)
endif()

# One entry per layer, lowest first; folders of a layer separated by commas.
set(layers
    "protocol,text"
    "wegrix,opbox"
    "rules"
    "device"
    "app"
    "weighing,calibration,download,verification"
    "cli,setcode")

set(folders "")
set(rank 0)
foreach(layer IN LISTS layers)
    string(REPLACE "," ";" members "${layer}")
    foreach(folder IN LISTS members)
        set(rank_${folder} ${rank})
        list(APPEND folders ${folder})
    endforeach()
    math(EXPR rank "${rank} + 1")
endforeach()

set(problems "")
set(edges "")
foreach(folder IN LISTS folders)
    file(GLOB_RECURSE sources RELATIVE "${SOURCE_DIR}"
         "${SOURCE_DIR}/${folder}/*.h" "${SOURCE_DIR}/${folder}/*.hpp"
         "${SOURCE_DIR}/${folder}/*.c" "${SOURCE_DIR}/${folder}/*.cpp")
    foreach(source IN LISTS sources)
        file(STRINGS "${SOURCE_DIR}/${source}" includes
             REGEX "^[ \t]*#[ \t]*include[ \t]*\"[^\"]+\"")
        foreach(line IN LISTS includes)
            string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\".*" "\\1" path "${line}")
            if(path MATCHES "^ui_[^/]+\\.h$")
                set(target app)
            elseif(path MATCHES "^([^/]+)/")
                set(target "${CMAKE_MATCH_1}")
            else()
                continue() # beside the including file
            endif()
            if(NOT DEFINED rank_${target} OR target STREQUAL folder)
                continue()
            endif()
            if(rank_${target} GREATER rank_${folder})
                list(APPEND problems
                     "${source}: includes ${path}, a folder above ${folder}/")
            elseif(rank_${target} EQUAL rank_${folder})
                list(APPEND edges "${folder}>${target}")
            endif()
        endforeach()
    endforeach()
endforeach()

# Within a layer: a folder that reaches itself through the others is a cycle.
list(REMOVE_DUPLICATES edges)
foreach(start IN LISTS folders)
    set(reached "")
    set(frontier ${start})
    while(frontier)
        list(POP_FRONT frontier node)
        foreach(edge IN LISTS edges)
            if(edge MATCHES "^${node}>(.+)$")
                set(next "${CMAKE_MATCH_1}")
                if(NOT next IN_LIST reached)
                    list(APPEND reached ${next})
                    list(APPEND frontier ${next})
                endif()
            endif()
        endforeach()
    endwhile()
    if(start IN_LIST reached)
        list(APPEND problems "${start}/ includes itself through folders of its own layer")
    endif()
endforeach()

if(problems)
    list(JOIN problems "\n  " text)
    message(FATAL_ERROR "Includes that point up or round (docs/layers.md):\n  ${text}")
endif()
message(STATUS "Every include points down the layers")
