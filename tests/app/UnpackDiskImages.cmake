# The demo disks the installation tests insert, taken out of the images that ship (the
# floppies' FAT images with mtools, the CD's ISO 9660 image with xorriso), not copied from the
# folders the images were made from: what is installed in the tests is what a user mounts.
#   cmake -DDISKS=build/<arch>/disks -DOUT=tests/bin -P UnpackDiskImages.cmake
# Gives OUT/demo-cd and OUT/demo-floppy1, 2, 3 ..., each holding its disk's files, writable.
cmake_minimum_required(VERSION 3.25)

function(unpack image folder)
  file(REMOVE_RECURSE ${folder})
  file(MAKE_DIRECTORY ${folder})
  if(image MATCHES "\\.iso$")
    set(command xorriso -osirrox on -indev ${image} -rockridge off -extract / ${folder})
  else()
    set(command mcopy -n -m -i ${image} ::/* ${folder}/)
  endif()
  execute_process(COMMAND ${command} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "cannot take the files out of ${image}: ${out}")
  endif()
  # An ISO 9660 image gives its files read-only; the tests damage and replace them.
  execute_process(COMMAND chmod -R u+w ${folder})
endfunction()

unpack(${DISKS}/cd.iso ${OUT}/demo-cd)
file(GLOB images ${DISKS}/floppy*.img)
if(NOT images)
  message(FATAL_ERROR "no floppy images in ${DISKS}")
endif()
foreach(image IN LISTS images)
  get_filename_component(name ${image} NAME_WE)
  unpack(${image} ${OUT}/demo-${name})
endforeach()
