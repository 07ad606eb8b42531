// The compiled-in resources (string table, data files) hang on this object library.
