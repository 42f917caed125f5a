# The backup runs start the command tests' helper program as a pre-command.
add_dependencies(BackupManagerTest CommandTestChild)
