# Lays out the demo product's installation disks from the staged files:
#   DISKS/cd/        SETUP.EXE, KOVRIN.BIN, README.TXT and the one-volume archive
#   DISKS/floppyN/   the same first disk with SETUP.I01, then one volume per disk
# and their images, which a PC or an emulator mounts (scripts/disk-images):
#   DISKS/cd.iso, DISKS/floppyN.img
# The floppy volume size is chosen from the one-volume archive so that the set spans three
# disks, whatever the size of this architecture's programs; the images are 1.44 MB floppies.
#   cmake -DNORPACK=... -DDISK_IMAGES=... -DDEMO_RELEASE_EPOCH=... -DSTAGING=... -DDISKS=...
#         -DFIRST_DISK="a;b;c" -P MakeDisks.cmake
cmake_minimum_required(VERSION 3.25)

# The demo's release date (DEMO_RELEASE_EPOCH) on every staged file and every time in the
# images.
if(NOT DEMO_RELEASE_EPOCH MATCHES "^[0-9]+$")
  message(FATAL_ERROR "MakeDisks.cmake needs -DDEMO_RELEASE_EPOCH=<seconds since 1970>")
endif()
set(ENV{SOURCE_DATE_EPOCH} ${DEMO_RELEASE_EPOCH})
file(GLOB staged ${STAGING}/*)
execute_process(COMMAND touch -d @${DEMO_RELEASE_EPOCH} ${staged} RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "cannot date the staged files")
endif()

function(run_norpack)
  execute_process(COMMAND ${NORPACK} build ${STAGING}/norvo.manifest ${ARGN} --quiet
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "norpack failed: ${out}")
  endif()
endfunction()

file(REMOVE_RECURSE ${DISKS})
file(MAKE_DIRECTORY ${DISKS}/cd ${DISKS}/floppy-volumes)

run_norpack(-o ${DISKS}/cd)
file(SIZE ${DISKS}/cd/SETUP.I01 whole)

# Two and a half volumes' worth: three disks, the last one partly used.
math(EXPR volume "${whole} * 2 / 5 + 1")
run_norpack(-o ${DISKS}/floppy-volumes --volume-size ${volume})
file(GLOB volumes RELATIVE ${DISKS}/floppy-volumes ${DISKS}/floppy-volumes/SETUP.I*)
list(LENGTH volumes count)
if(count LESS 3)
  message(FATAL_ERROR "the floppy set has ${count} volumes, not three or more")
endif()

# SETUP.I01 on disk 1, SETUP.I02 ... on the disks of their number, SETUP.IRF on the last.
foreach(name IN LISTS volumes)
  if(name STREQUAL "SETUP.IRF")
    set(disk ${count})
  else()
    string(REGEX REPLACE "^SETUP\\.I0*" "" disk "${name}")
  endif()
  file(MAKE_DIRECTORY ${DISKS}/floppy${disk})
  file(RENAME ${DISKS}/floppy-volumes/${name} ${DISKS}/floppy${disk}/${name})
endforeach()
file(REMOVE_RECURSE ${DISKS}/floppy-volumes)

foreach(file IN LISTS FIRST_DISK)
  file(COPY ${file} DESTINATION ${DISKS}/cd)
  file(COPY ${file} DESTINATION ${DISKS}/floppy1)
endforeach()

function(run_disk_images)
  execute_process(COMMAND ${DISK_IMAGES} ${ARGN}
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "disk-images failed: ${out}")
  endif()
endfunction()
set(floppies "")
foreach(disk RANGE 1 ${count})
  list(APPEND floppies ${DISKS}/floppy${disk})
endforeach()
run_disk_images(floppies NORVO 1.44M ${DISKS}/floppy ${floppies})
run_disk_images(cd NORVO ${DISKS}/cd.iso ${DISKS}/cd)
message(STATUS "demo disks: cd and cd.iso, ${count} floppies of ${volume} bytes and their images")
