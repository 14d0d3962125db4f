// The C library from C# (.NET, Mono) through P/Invoke: libscanalgo.so.1 (found as
// libscanalgo.so) or scanalgo.dll beside the program or on the library path.
using System;
using System.Runtime.InteropServices;

public static class ScanAlgo
{
    const string Library = "scanalgo";
    public const int Samples = 1200, DisplayPoints = 250, Windows = 5;

    // struct scanalgo_analyses: each field the address of a pinned array, or IntPtr.Zero (not written).
    [StructLayout(LayoutKind.Sequential)]
    public struct Analyses
    {
        public IntPtr Display, Found, PeakPos, PeakStartPos, PeakEndPos, Area;
    }

    [DllImport(Library, CallingConvention = CallingConvention.Cdecl)]
    public static extern int scanalgo_analyse(float[] scans, UIntPtr count, int threads, ref Analyses output);

    [DllImport(Library, CallingConvention = CallingConvention.Cdecl)]
    public static extern int scanalgo_advise_f(float[] scans, UIntPtr count, int[] gain, int[] threshold,
                                               int[] target, byte[] scanAgain, int[] suggestGain);

    [DllImport(Library, CallingConvention = CallingConvention.Cdecl)]
    public static extern int scanalgo_advise_t(float[] scans, UIntPtr count, int[] gain, int[] threshold,
                                               int[] target, byte[] scanAgain, int[] suggestGain);

    [DllImport(Library, CallingConvention = CallingConvention.Cdecl)]
    static extern IntPtr scanalgo_strerror(int status);

    [DllImport(Library, CallingConvention = CallingConvention.Cdecl)]
    static extern IntPtr scanalgo_version();

    public static string Version() { return Marshal.PtrToStringAnsi(scanalgo_version()); }

    public static void Check(int status)
    {
        if (status != 0) throw new InvalidOperationException(Marshal.PtrToStringAnsi(scanalgo_strerror(status)));
    }

    // The analyses of scans.Length / Samples scans into arrays of one row per scan.
    public static void Analyse(float[] scans, int threads, float[] display, byte[] found, int[] peakPos,
                               int[] peakStartPos, int[] peakEndPos, float[] area)
    {
        Array[] arrays = { display, found, peakPos, peakStartPos, peakEndPos, area };
        var pins = new GCHandle[arrays.Length];
        try
        {
            for (int i = 0; i < arrays.Length; ++i) pins[i] = GCHandle.Alloc(arrays[i], GCHandleType.Pinned);
            var output = new Analyses
            {
                Display = pins[0].AddrOfPinnedObject(), Found = pins[1].AddrOfPinnedObject(),
                PeakPos = pins[2].AddrOfPinnedObject(), PeakStartPos = pins[3].AddrOfPinnedObject(),
                PeakEndPos = pins[4].AddrOfPinnedObject(), Area = pins[5].AddrOfPinnedObject(),
            };
            Check(scanalgo_analyse(scans, (UIntPtr)(scans.Length / Samples), threads, ref output));
        }
        finally
        {
            foreach (GCHandle pin in pins) if (pin.IsAllocated) pin.Free();
        }
    }
}
