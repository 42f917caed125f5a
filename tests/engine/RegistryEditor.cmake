# The registry editor tests also run a stand-in editor that never ends.
add_dependencies(RegistryEditorTest HangingProgram)
