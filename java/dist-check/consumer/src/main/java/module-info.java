/** An application that uses the library as a module. */
module com.example.scanapp {
    requires com.velmora.olvo;
}
