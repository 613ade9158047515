# What keeps a Windows program linked against a static Qt from loading a DLL planted beside it, as
# a browser may save one into the Downloads folder the program runs from. Windows searches the
# program's folder first for any DLL that is not one of its KnownDLLs, and that search happens
# before main for every DLL in the import table and for everything those DLLs import in turn.
# - The import table names kernel32 and msvcrt alone, which the C runtime's start-up needs and
#   whose own imports are all KnownDLLs. Every other DLL is delay-loaded: the link takes its
#   functions from a delay-import library made from MinGW-w64's import library of the same name
#   (delay-import-library), found ahead of the ordinary one, so the DLL loads at its first call.
# - The program's entry point (SystemDlls.cpp) restricts the search to System32 before the C
#   runtime starts, so that each of those DLLs, and everything it imports, comes from there.
# - The load configuration (LoadConfig.cpp) tells Windows 10 1607 and later to resolve the import
#   table from System32 alone too.
# - A call into a delay-loaded DLL first goes through dlltool's thunk to mingw-w64's delay-load
#   helper, which loads the DLL. The link wraps that helper (DelayLoadHelper.cpp) to keep the vector
#   argument registers, which the thunk leaves to be overwritten, and to report a DLL or function
#   that cannot be loaded and end the program, which it would otherwise end with no word.
# - GNU ld lists neither the load configuration nor the delay-loaded DLLs in the program's header;
#   a step after the link (pe-directories) does, from the linker's map, and checks the table.
# A program linked against a shared Qt keeps Windows' defaults: its Qt DLLs lie beside it.

# The import libraries whose DLLs the program delay-loads: all it uses but kernel32, msvcrt and
# synchronization, whose API set serves the critical sections that the C runtime's start-up and
# the delay-load helper itself use. (API sets are resolved through Windows' schema, never by
# searching for a file; runtimeobject's are delay-loaded all the same, since Wine resolves them to
# DLLs with imports of their own.)
set(windows_delay_loaded_libraries
    advapi32 authz comdlg32 d3d11 d3d9 dwmapi dwrite dxgi gdi32 imm32 netapi32 ole32 oleaut32
    runtimeobject shcore shell32 shlwapi user32 userenv uxtheme version winmm ws2_32 wtsapi32)
set(windows_kept_import_libraries kernel32 msvcrt synchronization)

function(harden_windows_loader target)
  set(windows_loader_dir ${CMAKE_CURRENT_FUNCTION_LIST_DIR})
  if(NOT CMAKE_SIZEOF_VOID_P EQUAL 8)
    # 32-bit x86 decorates C names, those of the delay-import libraries' functions included.
    message(FATAL_ERROR "The Windows loader's hardening is made for 64-bit programs only")
  endif()
  if(MSVC)
    target_sources(${target} PRIVATE ${windows_loader_dir}/SystemDlls.cpp)
    set_source_files_properties(${windows_loader_dir}/SystemDlls.cpp PROPERTIES COMPILE_OPTIONS
                                                                                /GS-)
    target_link_options(${target} PRIVATE /ENTRY:StartWithDllsFromSystem32Only
                        /DEPENDENTLOADFLAG:0x800)
    return()
  endif()

  find_package(Python3 REQUIRED COMPONENTS Interpreter)
  target_sources(${target} PRIVATE ${windows_loader_dir}/SystemDlls.cpp
                                   ${windows_loader_dir}/LoadConfig.cpp
                                   ${windows_loader_dir}/DelayImportEnd.cpp
                                   ${windows_loader_dir}/DelayLoadHelper.cpp)
  set_source_files_properties(${windows_loader_dir}/SystemDlls.cpp PROPERTIES COMPILE_OPTIONS
                                                                              -fno-stack-protector)

  # One set of libraries for every program of the build that calls this.
  set(delay_libraries ${CMAKE_BINARY_DIR}/delay-import)
  if(NOT TARGET windows_delay_import_libraries)
    string(REGEX REPLACE "nm$" "dlltool" dlltool ${CMAKE_NM})
    set(made "")
    foreach(library ${windows_delay_loaded_libraries})
      add_custom_command(
        OUTPUT ${delay_libraries}/lib${library}.a
        COMMAND Python3::Interpreter ${windows_loader_dir}/delay-import-library ${CMAKE_CXX_COMPILER}
                ${dlltool} ${CMAKE_NM} ${library} ${delay_libraries}
        DEPENDS ${windows_loader_dir}/delay-import-library
        VERBATIM)
      list(APPEND made ${delay_libraries}/lib${library}.a)
    endforeach()
    # GNU ld orders the import tables of different libraries by the libraries' paths. Copies of the
    # import libraries the program keeps lie beside the delay-import ones, so that all its tables
    # come from one folder and their order does not depend on where the build folder lies.
    foreach(library ${windows_kept_import_libraries})
      execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=lib${library}.a
                      OUTPUT_VARIABLE import_library OUTPUT_STRIP_TRAILING_WHITESPACE)
      configure_file(${import_library} ${delay_libraries}/lib${library}.a COPYONLY)
      list(APPEND made ${delay_libraries}/lib${library}.a)
    endforeach()
    add_custom_target(windows_delay_import_libraries DEPENDS ${made})
    set_property(TARGET windows_delay_import_libraries PROPERTY LIBRARIES ${made})
  endif()
  add_dependencies(${target} windows_delay_import_libraries)

  set(linker_map ${CMAKE_CURRENT_BINARY_DIR}/${target}.map)
  # -L puts the libraries there ahead of the system's for every -l of the link, Qt's and the
  # compiler driver's own included.
  target_link_options(
    ${target} PRIVATE -L${delay_libraries} LINKER:--entry=StartWithDllsFromSystem32Only
    LINKER:--require-defined=_load_config_used
    LINKER:--require-defined=quorvane_delay_import_end LINKER:--wrap=__delayLoadHelper2
    LINKER:-Map=${linker_map})
  get_target_property(made windows_delay_import_libraries LIBRARIES)
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${made})
  add_custom_command(
    TARGET ${target} POST_BUILD
    COMMAND Python3::Interpreter ${windows_loader_dir}/pe-directories $<TARGET_FILE:${target}>
            ${linker_map}
    VERBATIM)
endfunction()
