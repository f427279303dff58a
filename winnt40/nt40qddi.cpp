// Printer-interface entry points of drvui6. They land here as the module grows.
