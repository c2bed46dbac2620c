# Installation: headers, library, CMake package and pkg-config file.
include(CMakePackageConfigHelpers)

install(TARGETS KivImageTransform KivVectorRender EXPORT KivImageTransformTargets
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
        LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
        RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/include/KivImageTransform
        DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(FILES ${PROJECT_BINARY_DIR}/include/KivImageTransform/Version.h
        DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/KivImageTransform)
install(EXPORT KivImageTransformTargets NAMESPACE KivImageTransform::
        DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/KivImageTransform)

configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/KivImageTransformConfig.cmake.in
  ${PROJECT_BINARY_DIR}/KivImageTransformConfig.cmake
  INSTALL_DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/KivImageTransform)
write_basic_package_version_file(${PROJECT_BINARY_DIR}/KivImageTransformConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/KivImageTransformConfig.cmake
              ${PROJECT_BINARY_DIR}/KivImageTransformConfigVersion.cmake
        DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/KivImageTransform)

if(BUILD_SHARED_LIBS)
  set(KIV_PC_PRIVATE_LIBS "-pthread")
else()
  set(KIV_PC_PRIVATE_LIBS "-lKivVectorRender -pthread")
endif()
configure_file(${PROJECT_SOURCE_DIR}/cmake/KivImageTransform.pc.in
               ${PROJECT_BINARY_DIR}/KivImageTransform.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/KivImageTransform.pc
        DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
